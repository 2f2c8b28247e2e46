#include "fleet/FleetConfig.h"

#include "core/IniReader.h"
#include "serial/ModuleLayout.h"
#include "serial/NamedLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace fleet {

namespace {

using Section = core::IniReader::Section;

class Reader {
public:
    explicit Reader(const QString& path)
        : m_ini(path)
        , m_folder(QFileInfo(path).absoluteDir())
    {
    }

    ConfigReading read()
    {
        if (!m_ini.scan())
            return {std::nullopt, m_ini.errors(), {}};

        FleetConfig config;
        readBroker(config.broker);
        readStation(config);
        readSpool(config);
        readBuses(config);
        checkUniqueness(config);
        readPrometheus(config.prometheus);
        readHomeAssistant(config);
        if (config.broker.clientId.isEmpty())
            config.broker.clientId = QStringLiteral("qx-") + config.station;

        if (!m_ini.hasErrors())
            return {config, {}, m_ini.warnings()};
        return {std::nullopt, m_ini.errors(), m_ini.warnings()};
    }

private:
    QString filePath(const QString& name) const { return QDir::cleanPath(m_folder.absoluteFilePath(name)); }

    // An existing, readable file, or an error on the key's line.
    QString readableFile(const Section& s, const QString& key)
    {
        const auto name = m_ini.text(s, key);
        if (!name)
            return {};
        const QString path = filePath(*name);
        if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable())
            m_ini.error(m_ini.lineOf(s, key), QStringLiteral("%1: %2 is no readable file").arg(key, path));
        return path;
    }

    void readBroker(BrokerSettings& broker)
    {
        const Section* s = m_ini.section(QStringLiteral("broker"));
        if (!s) {
            m_ini.error(0, QStringLiteral("no [broker] section"));
            return;
        }
        m_ini.unknownKeys(*s, {"host", "port", "client_id", "user", "password", "password_file", "tls", "tls_ca"});
        if (const auto host = m_ini.text(*s, QStringLiteral("host"))) {
            if (host->isEmpty() || std::ranges::any_of(*host, [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; }))
                m_ini.error(m_ini.lineOf(*s, QStringLiteral("host")), QStringLiteral("host needs a name or an address, not '%1'").arg(*host));
            broker.host = *host;
        }
        broker.port = int(m_ini.integer(*s, QStringLiteral("port"), 1, 65535, broker.port));
        broker.clientId = m_ini.text(*s, QStringLiteral("client_id")).value_or(QString());
        broker.user = m_ini.text(*s, QStringLiteral("user")).value_or(QString());
        broker.password = m_ini.text(*s, QStringLiteral("password")).value_or(QString());
        if (const QString path = readableFile(*s, QStringLiteral("password_file")); !path.isEmpty()) {
            const int line = m_ini.lineOf(*s, QStringLiteral("password_file"));
            if (m_ini.lineOf(*s, QStringLiteral("password")) != 0)
                m_ini.error(line, QStringLiteral("password and password_file exclude each other"));
            QFile file(path);
            if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                broker.password = QString::fromUtf8(file.readLine()).remove(QLatin1Char('\n'));
                if (broker.password.isEmpty())
                    m_ini.error(line, QStringLiteral("password_file: %1 is empty").arg(path));
            }
#ifdef Q_OS_UNIX // elsewhere Qt's permissions are a guess from the read-only flag
            if (file.permissions() & QFileDevice::ReadOther)
                m_ini.warning(line, QStringLiteral("password_file: %1 can be read by every user of this "
                                                             "computer; chmod o-r it").arg(path));
#endif
        }
        broker.tlsCaFile = readableFile(*s, QStringLiteral("tls_ca"));
        broker.tls = m_ini.boolean(*s, QStringLiteral("tls"), !broker.tlsCaFile.isEmpty());
    }

    void readStation(FleetConfig& config)
    {
        const Section* s = m_ini.section(QStringLiteral("station"));
        if (!s) {
            m_ini.error(0, QStringLiteral("no [station] section"));
            return;
        }
        m_ini.unknownKeys(*s, {"name", "limits", "sensors"});
        if (const auto sensorsFile = m_ini.text(*s, QStringLiteral("sensors"))) {
            if (sensorsFile->isEmpty())
                m_ini.error(m_ini.lineOf(*s, QStringLiteral("sensors")), QStringLiteral("sensors needs a file name"));
            else
                config.sensorsFile = filePath(*sensorsFile);
        }
        // Read by the monitor, not here: mistakes in it leave the readings going out, without alarms.
        if (const auto limits = m_ini.text(*s, QStringLiteral("limits"))) {
            if (limits->isEmpty())
                m_ini.error(m_ini.lineOf(*s, QStringLiteral("limits")), QStringLiteral("limits needs a file name"));
            else
                config.limitsFile = filePath(*limits);
        }
        const auto name = m_ini.required(*s, QStringLiteral("name"));
        if (!name)
            return;
        static const QRegularExpression topicLevel(QStringLiteral("^[A-Za-z0-9_.-]+$"));
        if (!topicLevel.match(*name).hasMatch())
            m_ini.error(m_ini.lineOf(*s, QStringLiteral("name")),
                  QStringLiteral("the station name '%1' may hold only letters, digits, '-', '_' and '.': "
                                 "it is a part of every topic").arg(*name));
        config.station = *name;
    }

    void readSpool(FleetConfig& config)
    {
        const Section* s = m_ini.section(QStringLiteral("spool"));
        if (!s) {
            m_ini.error(0, QStringLiteral("no [spool] section"));
            return;
        }
        m_ini.unknownKeys(*s, {"file", "max_bytes"});
        if (const auto file = m_ini.required(*s, QStringLiteral("file"))) {
            config.spoolFile = filePath(*file);
            const QFileInfo folder(QFileInfo(config.spoolFile).absolutePath());
            if (!folder.isDir() || !folder.isWritable())
                m_ini.error(m_ini.lineOf(*s, QStringLiteral("file")),
                      QStringLiteral("the spool's folder %1 does not exist or is not writable").arg(folder.filePath()));
        }
        config.spoolMaxBytes = m_ini.integer(*s, QStringLiteral("max_bytes"), MinimumSpoolBytes, qint64(1) << 40,
                                       config.spoolMaxBytes);
    }

    void readBuses(FleetConfig& config)
    {
        static const QStringList known{"broker", "station", "spool", "prometheus", "homeassistant"};
        for (const Section& s : m_ini.sections()) {
            if (s.name.startsWith(QLatin1String("bus")) && s.name.size() > 3)
                config.buses.push_back(readBus(s));
            else if (!known.contains(s.name))
                m_ini.error(s.line, QStringLiteral("unknown section [%1]; buses are [bus1], [bus2] ...").arg(s.name));
        }
        if (config.buses.empty())
            m_ini.error(0, QStringLiteral("no [bus...] section: there is nothing to poll"));
    }

    BusSettings readBus(const Section& s)
    {
        BusSettings bus;
        bus.name = s.name;
        if (const auto port = m_ini.required(s, QStringLiteral("port"))) {
            if (const QString problem = serial::LineNameProblem(*port); !problem.isEmpty())
                m_ini.error(m_ini.lineOf(s, QStringLiteral("port")), QStringLiteral("port %1: %2").arg(*port, problem));
            bus.port = *port;
        }
        const auto baud = m_ini.integer(s, QStringLiteral("baud"), 0, 1'000'000, bus.baudRate);
        if (std::ranges::find(serial::LineSpeeds, baud) == serial::LineSpeeds.end())
            m_ini.error(m_ini.lineOf(s, QStringLiteral("baud")), QStringLiteral("baud must be 4800, 9600, 14400 or 19200"));
        else
            bus.baudRate = int(baud);
        bus.intervalMs = int(m_ini.integer(s, QStringLiteral("interval_ms"), 0, 86'400'000, bus.intervalMs));
        bus.timeoutMs = int(m_ini.integer(s, QStringLiteral("timeout_ms"), 10, 60'000, bus.timeoutMs));
        bus.retries = int(m_ini.integer(s, QStringLiteral("retries"), 0, 10, bus.retries));
        bus.serialsEveryHours = int(m_ini.integer(s, QStringLiteral("serials_every_h"), 0, 8760, bus.serialsEveryHours));

        // NAME/address, NAME/channels, NAME/sensors (module1/address ...): modules in the order they appear.
        static const QRegularExpression moduleKey(QStringLiteral("^([^/]+)/(address|channels|sensors)$"));
        std::vector<std::pair<QString, int>> modules; // name and first line
        for (const auto& [key, line] : s.keys) {
            const auto match = moduleKey.match(key);
            if (match.hasMatch()) {
                if (std::ranges::find(modules, match.captured(1), &std::pair<QString, int>::first) == modules.end())
                    modules.emplace_back(match.captured(1), line);
            } else if (!QStringList{"port", "baud", "interval_ms", "timeout_ms", "retries", "serials_every_h"}.contains(key)) {
                m_ini.error(line, QStringLiteral("[%1] has no key %2; modules are given as module1/address, "
                                           "module1/channels, module1/sensors").arg(s.name, key));
            }
        }
        for (const auto& [name, firstLine] : modules) {
            QStringList missing;
            for (const char* what : {"address", "channels", "sensors"})
                if (m_ini.lineOf(s, name + QLatin1Char('/') + QLatin1String(what)) == 0)
                    missing << name + QLatin1Char('/') + QLatin1String(what);
            if (!missing.isEmpty()) {
                m_ini.error(firstLine, QStringLiteral("%1 needs %2").arg(name, missing.join(QStringLiteral(" and "))));
                continue;
            }
            ModuleSettings module;
            module.address = int(m_ini.integer(s, name + QStringLiteral("/address"), 1, 249, 0));
            module.channels = int(m_ini.integer(s, name + QStringLiteral("/channels"), 1, serial::ChannelCount, 0));
            module.sensors = int(m_ini.integer(s, name + QStringLiteral("/sensors"), 1, serial::PositionCount, 0));
            m_moduleLines.push_back(firstLine);
            bus.modules.push_back(module);
        }
        if (modules.empty())
            m_ini.error(s.line, QStringLiteral("[%1] has no modules").arg(s.name));
        m_busLines.push_back(m_ini.lineOf(s, QStringLiteral("port")));
        return bus;
    }

    // Topics carry the station and the address, not the bus: an address is one module in the station.
    void checkUniqueness(const FleetConfig& config)
    {
        std::map<int, int> addressLines;
        std::map<QString, int> portLines;
        std::size_t moduleIndex = 0;
        for (std::size_t b = 0; b < config.buses.size(); ++b) {
            const BusSettings& bus = config.buses[b];
            if (!bus.port.isEmpty()) {
                const auto [earlier, fresh] = portLines.emplace(bus.port, m_busLines[b]);
                if (!fresh)
                    m_ini.error(m_busLines[b], QStringLiteral("port %1 is already a bus on line %2").arg(bus.port).arg(earlier->second));
            }
            for (const ModuleSettings& module : bus.modules) {
                const int line = m_moduleLines[moduleIndex++];
                if (module.address == 0)
                    continue;
                const auto [earlier, fresh] = addressLines.emplace(module.address, line);
                if (!fresh)
                    m_ini.error(line, QStringLiteral("address %1 is already a module on line %2; an address may be "
                                               "used once in a station").arg(module.address).arg(earlier->second));
            }
        }
    }

    void readPrometheus(PrometheusSettings& prometheus)
    {
        const Section* s = m_ini.section(QStringLiteral("prometheus"));
        if (!s)
            return;
        m_ini.unknownKeys(*s, {"listen"});
        const auto listen = m_ini.required(*s, QStringLiteral("listen"));
        if (!listen)
            return;
        const int line = m_ini.lineOf(*s, QStringLiteral("listen"));
        QString problem;
        const auto endpoint = ParseListenAddress(*listen, &problem);
        if (!endpoint) {
            m_ini.error(line, QStringLiteral("listen %1: %2").arg(*listen, problem));
            return;
        }
        const auto& [address, port] = *endpoint;
        const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
            ? QStringLiteral("[%1]").arg(address.toString()) : address.toString();
        prometheus = {true, address, port, *listen, QStringLiteral("%1:%2").arg(host).arg(port),
                      QStringLiteral("%1: line %2").arg(m_ini.path()).arg(line)};
    }

    void readHomeAssistant(FleetConfig& config)
    {
        const Section* s = m_ini.section(QStringLiteral("homeassistant"));
        if (!s)
            return;
        HomeAssistantSettings& settings = config.homeAssistant;
        m_ini.unknownKeys(*s, {"discovery", "prefix", "positions"});
        settings.discovery = m_ini.boolean(*s, QStringLiteral("discovery"), false);
        if (const auto prefix = m_ini.text(*s, QStringLiteral("prefix"))) {
            static const QRegularExpression topicLevels(QStringLiteral("^[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*$"));
            if (!topicLevels.match(*prefix).hasMatch())
                m_ini.error(m_ini.lineOf(*s, QStringLiteral("prefix")),
                            QStringLiteral("prefix '%1' needs topic levels of letters, digits, '-', '_' and '.'")
                                .arg(*prefix));
            settings.prefix = *prefix;
        }
        if (const auto positions = m_ini.text(*s, QStringLiteral("positions")))
            readPositions(config, *positions, m_ini.lineOf(*s, QStringLiteral("positions")));
    }

    // ADDRESS:CHANNEL:POSITION, ADDRESS:CHANNEL:FIRST-LAST or ADDRESS:CHANNEL (the whole channel),
    // apart by spaces or commas, each within a configured module; `all` announces every position.
    void readPositions(FleetConfig& config, const QString& text, int line)
    {
        static const QRegularExpression item(QStringLiteral("^(\\d+):(\\d+)(?::(\\d+)(?:-(\\d+))?)?$"));
        static const QRegularExpression apart(QStringLiteral("[\\s,]+"));
        for (const QString& part : text.split(apart, Qt::SkipEmptyParts)) {
            if (part == QLatin1String("all")) {
                config.homeAssistant.allPositions = true;
                continue;
            }
            const auto match = item.match(part);
            if (!match.hasMatch()) {
                m_ini.error(line, QStringLiteral("positions: '%1' is not ADDRESS:CHANNEL:POSITION, "
                                                 "ADDRESS:CHANNEL:FIRST-LAST, ADDRESS:CHANNEL or all").arg(part));
                continue;
            }
            const int address = match.captured(1).toInt();
            const int channel = match.captured(2).toInt();
            const ModuleSettings* module = nullptr;
            for (const BusSettings& bus : config.buses)
                for (const ModuleSettings& each : bus.modules)
                    if (each.address == address)
                        module = &each;
            if (!module) {
                m_ini.error(line, QStringLiteral("positions: '%1': no module has the address %2").arg(part).arg(address));
                continue;
            }
            const int first = match.hasCaptured(3) ? match.captured(3).toInt() : 1;
            const int last = match.hasCaptured(4) ? match.captured(4).toInt() : match.hasCaptured(3) ? first : module->sensors;
            if (channel < 1 || channel > module->channels || first < 1 || first > last || last > module->sensors) {
                m_ini.error(line, QStringLiteral("positions: '%1' is outside module %2's channels 1 to %3 and "
                                                 "positions 1 to %4").arg(part).arg(address).arg(module->channels)
                                      .arg(module->sensors));
                continue;
            }
            for (int position = first; position <= last; ++position)
                config.homeAssistant.enabledPositions.insert({address, channel, position});
        }
    }

    core::IniReader m_ini;
    QDir m_folder;
    std::vector<int> m_busLines;    // the line of each bus's port
    std::vector<int> m_moduleLines; // the first line of each module, all buses in order
};

} // namespace

std::optional<std::pair<QHostAddress, quint16>> ParseListenAddress(const QString& text, QString* problem)
{
    // The port after the last colon; an IPv6 address in brackets before it.
    QString host = QStringLiteral("127.0.0.1");
    QString port = text;
    if (const qsizetype colon = text.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        host = text.left(colon);
        port = text.mid(colon + 1);
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        else if (host.contains(QLatin1Char(':'))) {
            *problem = QStringLiteral("an IPv6 address goes in brackets, as [::1]:9603");
            return std::nullopt;
        }
    }
    bool ok = false;
    const int number = port.toInt(&ok);
    if (!ok || number < 1 || number > 65535) {
        *problem = QStringLiteral("needs a port from 1 to 65535 after the address, as 127.0.0.1:9603");
        return std::nullopt;
    }
    QHostAddress address;
    if (host == QLatin1String("localhost"))
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(host)) {
        *problem = QStringLiteral("'%1' is no IP address (such as 127.0.0.1, 0.0.0.0 or [::1])").arg(host);
        return std::nullopt;
    }
    return std::pair{address, quint16(number)};
}

ConfigReading ReadFleetConfig(const QString& path)
{
    return Reader(path).read();
}

} // namespace fleet
