#include "fleet/FleetConfig.h"

#include "cli/Arguments.h"
#include "serial/NamedLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <map>

namespace fleet {

namespace {

// Where each section and key stands in the file. QSettings reads the values (quoting, escapes) but
// knows no lines, and passes over lines it does not understand; this scan catches those.
struct Section {
    QString name;
    int line = 0;
    std::vector<std::pair<QString, int>> keys; // in the order of the file
};

class Reader {
public:
    explicit Reader(const QString& path)
        : m_path(path)
        , m_folder(QFileInfo(path).absoluteDir())
        , m_values(path, QSettings::IniFormat)
    {
    }

    ConfigReading read()
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {std::nullopt, {QStringLiteral("%1: cannot read: %2").arg(m_path, file.errorString())}, {}};
        scan(file);

        FleetConfig config;
        readBroker(config.broker);
        readStation(config);
        readSpool(config);
        readBuses(config);
        checkUniqueness(config);
        if (config.broker.clientId.isEmpty())
            config.broker.clientId = QStringLiteral("qx-") + config.station;

        if (m_errors.empty())
            return {config, {}, texts(m_warnings)};
        return {std::nullopt, texts(m_errors), texts(m_warnings)};
    }

private:
    void error(int line, const QString& text) { m_errors.emplace_back(line, text); }

    // In the order of the lines; a file of junk gives a screenful, not thousands of lines.
    QStringList texts(std::vector<std::pair<int, QString>> notes) const
    {
        constexpr qsizetype Shown = 20;
        std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList texts;
        for (const auto& [line, text] : notes) {
            if (texts.size() == Shown) {
                texts << QStringLiteral("%1: %2 more").arg(Printable(m_path)).arg(qsizetype(notes.size()) - Shown);
                break;
            }
            texts << Printable(line > 0 ? QStringLiteral("%1: line %2: %3").arg(m_path).arg(line).arg(text)
                                        : QStringLiteral("%1: %2").arg(m_path, text));
        }
        return texts;
    }

    void scan(QFile& file)
    {
        int lineNumber = 0;
        while (!file.atEnd()) {
            ++lineNumber;
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
                continue;
            if (line.startsWith(QLatin1Char('['))) {
                if (!line.endsWith(QLatin1Char(']'))) {
                    error(lineNumber, QStringLiteral("a section name needs its closing ']'"));
                    continue;
                }
                const QString name = line.mid(1, line.size() - 2).trimmed();
                if (const Section* earlier = section(name))
                    error(lineNumber, QStringLiteral("[%1] is given twice (first on line %2)").arg(name).arg(earlier->line));
                else
                    m_sections.push_back({name, lineNumber, {}});
                continue;
            }
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals <= 0) {
                error(lineNumber, QStringLiteral("'%1' is neither a [section] nor a key=value line").arg(line));
                continue;
            }
            const QString key = line.left(equals).trimmed();
            if (m_sections.empty()) {
                error(lineNumber, QStringLiteral("'%1' stands before any [section]").arg(key));
                continue;
            }
            auto& keys = m_sections.back().keys;
            const auto earlier = std::ranges::find(keys, key, &std::pair<QString, int>::first);
            if (earlier != keys.end())
                error(lineNumber, QStringLiteral("%1 is given twice (first on line %2)").arg(key).arg(earlier->second));
            else
                keys.emplace_back(key, lineNumber);
        }
    }

    const Section* section(const QString& name) const
    {
        const auto found = std::ranges::find(m_sections, name, &Section::name);
        return found == m_sections.end() ? nullptr : &*found;
    }

    static int lineOf(const Section& s, const QString& key)
    {
        const auto found = std::ranges::find(s.keys, key, &std::pair<QString, int>::first);
        return found == s.keys.end() ? 0 : found->second;
    }

    // The value of a key, or nothing when the section lacks it.
    std::optional<QString> text(const Section& s, const QString& key) const
    {
        if (lineOf(s, key) == 0)
            return std::nullopt;
        const QVariant value = m_values.value(s.name + QLatin1Char('/') + key);
        // An unquoted comma makes a list of the value; the file meant the text.
        return value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                        : value.toString().trimmed();
    }

    // A key that must be there: its value, or nothing after reporting it missing.
    std::optional<QString> required(const Section& s, const QString& key)
    {
        auto value = text(s, key);
        if (!value || value->isEmpty()) {
            error(value ? lineOf(s, key) : s.line, QStringLiteral("[%1] needs %2").arg(s.name, key));
            return std::nullopt;
        }
        return value;
    }

    qint64 integer(const Section& s, const QString& key, qint64 low, qint64 high, qint64 fallback)
    {
        const auto value = text(s, key);
        if (!value)
            return fallback;
        bool ok = false;
        const qint64 number = value->toLongLong(&ok, 10);
        if (!ok || number < low || number > high) {
            error(lineOf(s, key), QStringLiteral("%1 needs a whole number from %2 to %3, not '%4'")
                                      .arg(key).arg(low).arg(high).arg(*value));
            return fallback;
        }
        return number;
    }

    bool boolean(const Section& s, const QString& key, bool fallback)
    {
        const auto value = text(s, key);
        if (!value)
            return fallback;
        static const QStringList yes{"true", "yes", "on", "1"}, no{"false", "no", "off", "0"};
        if (yes.contains(value->toLower()))
            return true;
        if (no.contains(value->toLower()))
            return false;
        error(lineOf(s, key), QStringLiteral("%1 needs true or false, not '%2'").arg(key, *value));
        return fallback;
    }

    QString filePath(const QString& name) const { return QDir::cleanPath(m_folder.absoluteFilePath(name)); }

    // An existing, readable file, or an error on the key's line.
    QString readableFile(const Section& s, const QString& key)
    {
        const auto name = text(s, key);
        if (!name)
            return {};
        const QString path = filePath(*name);
        if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable())
            error(lineOf(s, key), QStringLiteral("%1: %2 is no readable file").arg(key, path));
        return path;
    }

    void unknownKeys(const Section& s, const QStringList& known)
    {
        for (const auto& [key, line] : s.keys)
            if (!known.contains(key))
                error(line, QStringLiteral("[%1] has no key %2").arg(s.name, key));
    }

    void readBroker(BrokerSettings& broker)
    {
        const Section* s = section(QStringLiteral("broker"));
        if (!s) {
            error(0, QStringLiteral("no [broker] section"));
            return;
        }
        unknownKeys(*s, {"host", "port", "client_id", "user", "password", "password_file", "tls", "tls_ca"});
        if (const auto host = text(*s, QStringLiteral("host"))) {
            if (host->isEmpty() || std::ranges::any_of(*host, [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; }))
                error(lineOf(*s, QStringLiteral("host")), QStringLiteral("host needs a name or an address, not '%1'").arg(*host));
            broker.host = *host;
        }
        broker.port = int(integer(*s, QStringLiteral("port"), 1, 65535, broker.port));
        broker.clientId = text(*s, QStringLiteral("client_id")).value_or(QString());
        broker.user = text(*s, QStringLiteral("user")).value_or(QString());
        broker.password = text(*s, QStringLiteral("password")).value_or(QString());
        if (const QString path = readableFile(*s, QStringLiteral("password_file")); !path.isEmpty()) {
            const int line = lineOf(*s, QStringLiteral("password_file"));
            if (lineOf(*s, QStringLiteral("password")) != 0)
                error(line, QStringLiteral("password and password_file exclude each other"));
            QFile file(path);
            if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                broker.password = QString::fromUtf8(file.readLine()).remove(QLatin1Char('\n'));
                if (broker.password.isEmpty())
                    error(line, QStringLiteral("password_file: %1 is empty").arg(path));
            }
#ifdef Q_OS_UNIX // elsewhere Qt's permissions are a guess from the read-only flag
            if (file.permissions() & QFileDevice::ReadOther)
                m_warnings.emplace_back(line, QStringLiteral("password_file: %1 can be read by every user of this "
                                                             "computer; chmod o-r it").arg(path));
#endif
        }
        broker.tlsCaFile = readableFile(*s, QStringLiteral("tls_ca"));
        broker.tls = boolean(*s, QStringLiteral("tls"), !broker.tlsCaFile.isEmpty());
    }

    void readStation(FleetConfig& config)
    {
        const Section* s = section(QStringLiteral("station"));
        if (!s) {
            error(0, QStringLiteral("no [station] section"));
            return;
        }
        unknownKeys(*s, {"name"});
        const auto name = required(*s, QStringLiteral("name"));
        if (!name)
            return;
        static const QRegularExpression topicLevel(QStringLiteral("^[A-Za-z0-9_.-]+$"));
        if (!topicLevel.match(*name).hasMatch())
            error(lineOf(*s, QStringLiteral("name")),
                  QStringLiteral("the station name '%1' may hold only letters, digits, '-', '_' and '.': "
                                 "it is a part of every topic").arg(*name));
        config.station = *name;
    }

    void readSpool(FleetConfig& config)
    {
        const Section* s = section(QStringLiteral("spool"));
        if (!s) {
            error(0, QStringLiteral("no [spool] section"));
            return;
        }
        unknownKeys(*s, {"file", "max_bytes"});
        if (const auto file = required(*s, QStringLiteral("file"))) {
            config.spoolFile = filePath(*file);
            const QFileInfo folder(QFileInfo(config.spoolFile).absolutePath());
            if (!folder.isDir() || !folder.isWritable())
                error(lineOf(*s, QStringLiteral("file")),
                      QStringLiteral("the spool's folder %1 does not exist or is not writable").arg(folder.filePath()));
        }
        config.spoolMaxBytes = integer(*s, QStringLiteral("max_bytes"), MinimumSpoolBytes, qint64(1) << 40,
                                       config.spoolMaxBytes);
    }

    void readBuses(FleetConfig& config)
    {
        static const QStringList known{"broker", "station", "spool"};
        for (const Section& s : m_sections) {
            if (s.name.startsWith(QLatin1String("bus")) && s.name.size() > 3)
                config.buses.push_back(readBus(s));
            else if (!known.contains(s.name))
                error(s.line, QStringLiteral("unknown section [%1]; buses are [bus1], [bus2] ...").arg(s.name));
        }
        if (config.buses.empty())
            error(0, QStringLiteral("no [bus...] section: there is nothing to poll"));
    }

    BusSettings readBus(const Section& s)
    {
        BusSettings bus;
        bus.name = s.name;
        if (const auto port = required(s, QStringLiteral("port"))) {
            if (const QString problem = serial::LineNameProblem(*port); !problem.isEmpty())
                error(lineOf(s, QStringLiteral("port")), QStringLiteral("port %1: %2").arg(*port, problem));
            bus.port = *port;
        }
        const auto baud = integer(s, QStringLiteral("baud"), 0, 1'000'000, bus.baudRate);
        if (std::ranges::find(serial::LineSpeeds, baud) == serial::LineSpeeds.end())
            error(lineOf(s, QStringLiteral("baud")), QStringLiteral("baud must be 4800, 9600, 14400 or 19200"));
        else
            bus.baudRate = int(baud);
        bus.intervalMs = int(integer(s, QStringLiteral("interval_ms"), 0, 86'400'000, bus.intervalMs));
        bus.timeoutMs = int(integer(s, QStringLiteral("timeout_ms"), 10, 60'000, bus.timeoutMs));
        bus.retries = int(integer(s, QStringLiteral("retries"), 0, 10, bus.retries));

        // NAME/address, NAME/channels, NAME/sensors (module1/address ...): modules in the order they appear.
        static const QRegularExpression moduleKey(QStringLiteral("^([^/]+)/(address|channels|sensors)$"));
        std::vector<std::pair<QString, int>> modules; // name and first line
        for (const auto& [key, line] : s.keys) {
            const auto match = moduleKey.match(key);
            if (match.hasMatch()) {
                if (std::ranges::find(modules, match.captured(1), &std::pair<QString, int>::first) == modules.end())
                    modules.emplace_back(match.captured(1), line);
            } else if (!QStringList{"port", "baud", "interval_ms", "timeout_ms", "retries"}.contains(key)) {
                error(line, QStringLiteral("[%1] has no key %2; modules are given as module1/address, "
                                           "module1/channels, module1/sensors").arg(s.name, key));
            }
        }
        for (const auto& [name, firstLine] : modules) {
            QStringList missing;
            for (const char* what : {"address", "channels", "sensors"})
                if (lineOf(s, name + QLatin1Char('/') + QLatin1String(what)) == 0)
                    missing << name + QLatin1Char('/') + QLatin1String(what);
            if (!missing.isEmpty()) {
                error(firstLine, QStringLiteral("%1 needs %2").arg(name, missing.join(QStringLiteral(" and "))));
                continue;
            }
            ModuleSettings module;
            module.address = int(integer(s, name + QStringLiteral("/address"), 1, 249, 0));
            module.channels = int(integer(s, name + QStringLiteral("/channels"), 1, cli::ChannelCount, 0));
            module.sensors = int(integer(s, name + QStringLiteral("/sensors"), 1, cli::PositionCount, 0));
            m_moduleLines.push_back(firstLine);
            bus.modules.push_back(module);
        }
        if (modules.empty())
            error(s.line, QStringLiteral("[%1] has no modules").arg(s.name));
        m_busLines.push_back(lineOf(s, QStringLiteral("port")));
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
                    error(m_busLines[b], QStringLiteral("port %1 is already a bus on line %2").arg(bus.port).arg(earlier->second));
            }
            for (const ModuleSettings& module : bus.modules) {
                const int line = m_moduleLines[moduleIndex++];
                if (module.address == 0)
                    continue;
                const auto [earlier, fresh] = addressLines.emplace(module.address, line);
                if (!fresh)
                    error(line, QStringLiteral("address %1 is already a module on line %2; an address may be "
                                               "used once in a station").arg(module.address).arg(earlier->second));
            }
        }
    }

    QString m_path;
    QDir m_folder;
    QSettings m_values;
    std::vector<Section> m_sections;
    std::vector<std::pair<int, QString>> m_errors;
    std::vector<std::pair<int, QString>> m_warnings;
    std::vector<int> m_busLines;    // the line of each bus's port
    std::vector<int> m_moduleLines; // the first line of each module, all buses in order
};

} // namespace

QString Printable(const QString& text)
{
    QString printable;
    printable.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            printable += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            printable += c;
    }
    return printable;
}

ConfigReading ReadFleetConfig(const QString& path)
{
    return Reader(path).read();
}

} // namespace fleet
