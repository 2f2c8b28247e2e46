#include "cli/Commands.h"

#include "alarms/Judge.h"
#include "cli/Check.h"
#include "cli/ExitCodes.h"
#include "cli/ModuleClient.h"
#include "cli/ProgressBar.h"
#include "cli/TextTable.h"
#include "core/DelimitedText.h"
#include "serial/BoxText.h"
#include "serial/SerialTransport.h"
#include "measure/Decoding.h"
#include "measure/ReadingCsv.h"
#include "serials/ImportFile.h"
#include "serials/SerialListFile.h"
#include "sensors/ComparisonTable.h"
#include "sensors/KnownSerials.h"
#include "sensors/Replacements.h"
#include "sensors/SensorDirectory.h"
#include "sensors/SensorsFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace cli {

void StopRequest::request()
{
    if (m_requested)
        return;
    m_requested = true;
    emit requested();
}

QString AwaitStopOrLoss(serial::SerialTransport& line, StopRequest& stop)
{
    QEventLoop loop;
    QString lost;
    QObject::connect(&stop, &StopRequest::requested, &loop, &QEventLoop::quit);
    QObject::connect(&line, &serial::SerialTransport::lineLost, &loop, [&](const QString& reason) {
        lost = reason.isEmpty() ? QStringLiteral("the port went away") : reason;
        loop.quit();
    });
    if (!stop.isRequested())
        loop.exec();
    return lost;
}

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

QString Now()
{
    return measure::ReadingTime(QDateTime::currentDateTime());
}

class Runner {
public:
    Runner(const Invocation& invocation, ModuleClient& client, Console& console, StopRequest* stop,
           const alarms::Limits* limits)
        : m_inv(invocation)
        , m_client(client)
        , m_console(console)
        , m_stop(stop)
        , m_limits(limits)
        // A single reading has no history to judge a rise or a delay by.
        , m_judge(limits ? (invocation.repeat == 1 ? WithoutHistory(*limits) : *limits) : alarms::Limits{})
    {
        auto note = [this](int attempt, const QString& problem) {
            if (m_inv.command == Command::Check)
                return;
            m_console.err << "qxcli: " << problem << "; trying again (" << attempt + 1 << " of "
                          << m_client.settings().retries + 1 << ")\n"
                          << Qt::flush;
        };
        m_retryNote = QObject::connect(&m_client, &ModuleClient::retrying, &m_client, note);
    }

    ~Runner() { QObject::disconnect(m_retryNote); }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    int run()
    {
        switch (m_inv.command) {
        case Command::Read: read(); break;
        case Command::Address: readAddress(); break;
        case Command::SetAddress: setAddress(); break;
        case Command::Search: search(); break;
        case Command::Serials: serials(); break;
        case Command::ReadIn: readIn(); break;
        case Command::Write: write(); break;
        case Command::Compare: compare(); break;
        case Command::Replace: replace(); break;
        case Command::Monitor: break; // runs many lines of its own (fleet::RunMonitor)
        case Command::Sniff: break;   // sends nothing: RunSniff listens without a client
        case Command::Limits: break;  // reads only a file (CheckLimitsFile)
        case Command::Serve: break;   // shares the line with clients (RunServe)
        case Command::Check: return check();
        }
        return m_status;
    }

private:
    std::uint8_t address() const { return static_cast<std::uint8_t>(m_inv.address); }

    // Reports a failure on standard error; the exit status is that of the first.
    void fail(int status, const QString& message)
    {
        // A check says it all in its status line.
        if (m_inv.command != Command::Check)
            m_console.err << "qxcli: " << message << '\n' << Qt::flush;
        if (m_status == Success)
            m_status = status;
    }

    // The exchange, or nothing after reporting why it failed (also in `why`), `what` naming the request.
    std::optional<serial::Bytes> exchange(const serial::Request& request, const QString& what, QString* why = nullptr)
    {
        const Exchange done = m_client.exchange(request);
        QString problem = done.problem;
        int status = Success;
        switch (done.result) {
        case ExchangeResult::Answered:
            return done.answer;
        case ExchangeResult::Refused:
            status = WrongAnswer;
            break;
        case ExchangeResult::BadAnswer:
            status = WrongAnswer;
            problem += QStringLiteral(" (%1 attempts)").arg(done.attempts);
            break;
        case ExchangeResult::NoAnswer:
            status = NoAnswer;
            problem += QStringLiteral(" (%1 attempts)").arg(done.attempts);
            break;
        case ExchangeResult::LineLost:
            status = PortUnavailable;
            m_lineLost = true;
            break;
        }
        fail(status, QStringLiteral("%1: %2").arg(what, problem));
        if (why)
            *why = problem;
        return std::nullopt;
    }

    void printJson(const QJsonObject& object)
    {
        m_console.out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n' << Qt::flush;
    }

    void printCsv(const core::DelimitedWriter& writer)
    {
        m_console.out << QString::fromUtf8(writer.data()) << Qt::flush;
    }

    // ---- read ----

    // sensors.csv and the known stored lists of the settings folder, for read and check.
    void loadDirectory()
    {
        if (m_console.settingsFolder.isEmpty())
            return;
        m_directory.emplace(m_console.settingsFolder);
        for (const QString& error : m_directory->load())
            m_console.err << "qxcli: " << error << " (the line is left out)\n" << Qt::flush;
    }

    // Each channel in turn, with the offsets of the sensors named at its positions; after a lost line
    // the rest are not tried.
    std::vector<ChannelReading> readChannels()
    {
        std::vector<ChannelReading> readings;
        if (m_directory)
            m_directory->refreshKnown();
        for (int channel : m_inv.channels) {
            ChannelReading reading{channel, {}, {}, {}};
            const auto answer =
                exchange(serial::MeasurementRequest(address(), static_cast<std::uint8_t>(m_inv.function),
                                                    static_cast<std::uint8_t>(channel),
                                                    static_cast<std::uint8_t>(m_inv.start),
                                                    static_cast<std::uint8_t>(m_inv.count)),
                         QStringLiteral("channel %1").arg(channel), &reading.error);
            if (answer) {
                for (int k = 0; k < m_inv.count; ++k) {
                    reading.raw.push_back(serial::RegisterAt(*answer, std::size_t(k)));
                    const auto identity = m_directory ? m_directory->at(m_inv.address, channel, m_inv.start + k) : std::nullopt;
                    reading.offsets.push_back(identity ? identity->sensor.offsetHundredths : 0);
                }
            }
            readings.push_back(std::move(reading));
            if (m_lineLost)
                break;
        }
        return readings;
    }

    // ---- check ----

    int check()
    {
        loadDirectory();
        const PluginReport report = JudgeOnce(*m_limits, m_inv.address, m_inv.start, readChannels(),
                                              QDateTime::currentMSecsSinceEpoch());
        m_console.out << report.text << '\n' << Qt::flush;
        return report.status;
    }

    // ---- read ----

    void read()
    {
        loadDirectory();
        bool csvHeader = true;
        QElapsedTimer clock;
        for (int round = 1; m_inv.repeat == 0 || round <= m_inv.repeat; ++round) {
            clock.start();
            const QString time = Now();
            const std::vector<ChannelReading> readings = readChannels();
            judge(readings);
            printReadings(time, readings, round, csvHeader);
            csvHeader = false;
            // A port gone away does not come back by itself: reading on would only repeat the loss.
            if (m_lineLost || stopRequested() || (m_inv.repeat != 0 && round == m_inv.repeat))
                break;
            waitUntil(clock, m_inv.intervalMs);
            if (stopRequested())
                break;
        }
    }

    void judge(const std::vector<ChannelReading>& readings)
    {
        if (!m_limits)
            return;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (const ChannelReading& r : readings)
            for (int k = 0; k < m_inv.count; ++k)
                m_judge.take({m_inv.address, r.channel, m_inv.start + k},
                             r.raw.empty() ? std::nullopt : std::optional(r.raw[std::size_t(k)]), now,
                             measure::OffsetAt(r.offsets, std::size_t(k)));
    }

    // The state's name after judge(); nothing without limits.
    QStringList stateOf(int channel, int position) const
    {
        const alarms::Status* status = m_judge.status({m_inv.address, channel, position});
        return m_limits && status ? QStringList{QLatin1String(alarms::StateName(status->state))} : QStringList{};
    }

    bool stopRequested() const { return m_stop && m_stop->isRequested(); }

    // Sleeps in the event loop until the interval since the reading's start is over or a stop comes.
    void waitUntil(const QElapsedTimer& clock, int intervalMs)
    {
        const qint64 left = intervalMs - clock.elapsed();
        if (left <= 0)
            return;
        QEventLoop loop;
        QTimer::singleShot(int(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        if (m_stop)
            QObject::connect(m_stop, &StopRequest::requested, &loop, &QEventLoop::quit);
        loop.exec();
    }

    static QJsonObject ValueJson(int position, std::uint16_t raw)
    {
        QJsonObject value{{"position", position}, {"raw", raw}, {"text", measure::ValueText(raw)}};
        switch (measure::FaultOf(raw)) {
        case measure::Fault::NotWired: value.insert("fault", QStringLiteral("not wired")); break;
        case measure::Fault::NotRecognised: value.insert("fault", QStringLiteral("not recognised")); break;
        case measure::Fault::None: value.insert("value", measure::SignedValue(raw) / 100.0); break;
        }
        return value;
    }

    // A sensor named in sensors.csv: its serial number, alias, offset and the corrected value beside the raw one.
    void addIdentity(QJsonObject& value, int channel, int position, std::uint16_t raw) const
    {
        const auto identity = m_directory ? m_directory->at(m_inv.address, channel, position) : std::nullopt;
        if (!identity)
            return;
        value.insert("serial", identity->serial);
        value.insert("alias", identity->sensor.alias);
        value.insert("offset", identity->sensor.offsetHundredths / 100.0);
        const auto corrected = measure::CorrectedHundredths(raw, identity->sensor.offsetHundredths);
        value.insert("corrected", corrected ? QJsonValue(*corrected / 100.0) : QJsonValue());
    }

    void printReadings(const QString& time, const std::vector<ChannelReading>& readings, int round, bool csvHeader)
    {
        switch (m_inv.format) {
        case Format::Table: {
            QList<TextTable::Column> columns{{QStringLiteral("position")}};
            for (const ChannelReading& r : readings) {
                columns.append({QStringLiteral("channel %1").arg(r.channel)});
                if (m_limits)
                    columns.append({QStringLiteral("state")});
            }
            TextTable table(columns);
            for (int k = 0; k < m_inv.count; ++k) {
                QStringList row{QString::number(m_inv.start + k)};
                for (const ChannelReading& r : readings)
                    row << (r.raw.empty() ? QStringLiteral("-")
                                          : measure::CorrectedText(r.raw[std::size_t(k)], measure::OffsetAt(r.offsets, std::size_t(k))))
                        << stateOf(r.channel, m_inv.start + k);
                table.addRow(row);
            }
            if (round > 1)
                m_console.out << '\n';
            m_console.out << time << '\n' << table.text() << Qt::flush;
            break;
        }
        case Format::Csv: {
            core::DelimitedWriter writer;
            // The log's columns: with sensors.csv, each named sensor's alias and corrected value too.
            const bool named = m_directory && !m_directory->isEmpty();
            if (csvHeader)
                measure::WriteReadingHeader(writer, (m_limits ? QStringList{QStringLiteral("state")} : QStringList{})
                                                        + (named ? sensors::LogColumnNames() : QStringList{}));
            for (const ChannelReading& r : readings)
                for (std::size_t k = 0; k < r.raw.size(); ++k) {
                    const int position = m_inv.start + int(k);
                    measure::WriteReading(writer, time, {m_inv.address, r.channel, position, r.raw[k]},
                                          stateOf(r.channel, position)
                                              + (named ? sensors::LogColumns(m_directory->at(m_inv.address, r.channel, position), r.raw[k])
                                                       : QStringList{}));
                }
            printCsv(writer);
            break;
        }
        case Format::Json: {
            QJsonArray channels;
            for (const ChannelReading& r : readings) {
                QJsonObject channel{{"channel", r.channel}};
                if (r.raw.empty()) {
                    channel.insert("error", r.error);
                } else {
                    QJsonArray values;
                    for (std::size_t k = 0; k < r.raw.size(); ++k) {
                        const int position = m_inv.start + int(k);
                        QJsonObject value = ValueJson(position, r.raw[k]);
                        addIdentity(value, r.channel, position, r.raw[k]);
                        for (const QString& state : stateOf(r.channel, position))
                            value.insert("state", state);
                        values.append(value);
                    }
                    channel.insert("values", values);
                }
                channels.append(channel);
            }
            printJson({{"time", time}, {"address", m_inv.address}, {"channels", channels}});
            break;
        }
        }
    }

    // ---- address ----

    void printAddress(int moduleAddress)
    {
        switch (m_inv.format) {
        case Format::Table:
            m_console.out << "address  " << moduleAddress << '\n' << Qt::flush;
            break;
        case Format::Csv: {
            core::DelimitedWriter writer;
            writer.text("address").endRecord().number(moduleAddress).endRecord();
            printCsv(writer);
            break;
        }
        case Format::Json:
            printJson({{"address", moduleAddress}});
            break;
        }
    }

    void readAddress()
    {
        if (const auto answer = exchange(serial::ReadAddressRequest(), QStringLiteral("address")))
            printAddress((*answer)[3]);
    }

    void setAddress()
    {
        const auto answer = exchange(serial::ChangeAddressRequest(address(), std::uint8_t(m_inv.newAddress)),
                                     QStringLiteral("address change"));
        if (!answer)
            return;
        const int now = (*answer)[3];
        if (now != m_inv.newAddress) {
            fail(NotDone, QStringLiteral("the module answered with address %1, not %2").arg(now).arg(m_inv.newAddress));
            return;
        }
        printAddress(now);
    }

    // ---- search ----

    void search()
    {
        const auto first = std::uint8_t(m_inv.channels.front());
        const auto count = std::uint8_t(m_inv.channels.size());
        const auto answer = exchange(serial::SearchRequest(address(), first, count), QStringLiteral("search"));
        if (!answer)
            return;
        switch (m_inv.format) {
        case Format::Table: {
            TextTable table({{QStringLiteral("channel")}, {QStringLiteral("sensors found")}});
            for (int k = 0; k < count; ++k)
                table.addRow({QString::number(first + k), QString::number((*answer)[3 + std::size_t(k)])});
            m_console.out << table.text() << Qt::flush;
            break;
        }
        case Format::Csv: {
            core::DelimitedWriter writer;
            writer.text("channel").text("sensors").endRecord();
            for (int k = 0; k < count; ++k)
                writer.number(first + k).number((*answer)[3 + std::size_t(k)]).endRecord();
            printCsv(writer);
            break;
        }
        case Format::Json: {
            QJsonArray channels;
            for (int k = 0; k < count; ++k)
                channels.append(QJsonObject{{"channel", first + k}, {"sensors", (*answer)[3 + std::size_t(k)]}});
            printJson({{"address", m_inv.address}, {"channels", channels}});
            break;
        }
        }
    }

    // ---- serials ----

    std::optional<QStringList> readTable(int count, const QString& what)
    {
        const auto answer = exchange(serial::ReadSerialsRequest(address(), std::uint8_t(m_inv.channel),
                                                                std::uint8_t(count)),
                                     what);
        if (!answer)
            return std::nullopt;
        QStringList entries;
        for (int k = 0; k < count; ++k)
            entries << Text(serial::SerialText(serial::SerialAt(*answer, 3 + 8 * std::size_t(k))));
        keepKnown(entries);
        return entries;
    }

    QString settingsFile(const char* name) const
    {
        return m_console.settingsFolder.isEmpty() ? QString()
                                                  : QDir(m_console.settingsFolder).filePath(QString::fromLatin1(name));
    }

    // Every stored list read becomes what is known of the channel's positions.
    void keepKnown(const QStringList& entries)
    {
        const QString path = settingsFile(sensors::KnownSerialsFileName);
        if (path.isEmpty())
            return;
        QString error;
        if (!sensors::KeepStoredList(path, m_inv.address, m_inv.channel, entries, &error) && !m_knownNotKept) {
            m_knownNotKept = true;
            m_console.err << "qxcli: the stored list is not kept in " << path << ": " << error << '\n' << Qt::flush;
        }
    }

    void serials()
    {
        const auto entries = readTable(m_inv.count, QStringLiteral("channel %1").arg(m_inv.channel));
        if (!entries)
            return;
        if (!m_inv.outputFile.isEmpty()) {
            QString error;
            if (!core::WriteWholeFile(m_inv.outputFile, serials::SerialListText(entries->size(), *entries), &error))
                fail(BadFile, QStringLiteral("cannot write %1: %2").arg(m_inv.outputFile, error));
            return;
        }
        switch (m_inv.format) {
        case Format::Table: {
            TextTable table({{QStringLiteral("position")}, {QStringLiteral("serial number"), TextTable::Align::Left}});
            for (qsizetype k = 0; k < entries->size(); ++k)
                table.addRow({QString::number(k + 1), entries->at(k)});
            m_console.out << table.text() << Qt::flush;
            break;
        }
        case Format::Csv: {
            core::DelimitedWriter writer;
            writer.text("position").text("serial").endRecord();
            for (qsizetype k = 0; k < entries->size(); ++k)
                writer.number(k + 1).text(entries->at(k)).endRecord();
            printCsv(writer);
            break;
        }
        case Format::Json: {
            QJsonArray serials;
            for (qsizetype k = 0; k < entries->size(); ++k)
                serials.append(QJsonObject{{"position", k + 1}, {"serial", entries->at(k)}});
            printJson({{"address", m_inv.address}, {"channel", m_inv.channel}, {"serials", serials}});
            break;
        }
        }
    }

    // ---- read-in ----

    void readIn()
    {
        const auto answer = exchange(serial::ReadInRequest(address(), std::uint8_t(m_inv.channel),
                                                           std::uint8_t(m_inv.position)),
                                     QStringLiteral("read-in"));
        if (!answer)
            return;
        const QString serialText = Text(serial::SerialText(serial::SerialAt(*answer, 3)));
        const bool recognised = (*answer)[3] == serial::FamilyCode;
        switch (m_inv.format) {
        case Format::Table: {
            TextTable table({{QStringLiteral("channel")},
                             {QStringLiteral("position")},
                             {QStringLiteral("serial number"), TextTable::Align::Left},
                             {QStringLiteral("result"), TextTable::Align::Left}});
            table.addRow({QString::number(m_inv.channel), QString::number(m_inv.position), serialText,
                          recognised ? QStringLiteral("recognised") : QStringLiteral("not recognised")});
            m_console.out << table.text() << Qt::flush;
            break;
        }
        case Format::Csv: {
            core::DelimitedWriter writer;
            writer.text("channel").text("position").text("serial").text("recognised").endRecord();
            writer.number(m_inv.channel).number(m_inv.position).text(serialText).number(recognised).endRecord();
            printCsv(writer);
            break;
        }
        case Format::Json:
            printJson({{"address", m_inv.address}, {"channel", m_inv.channel}, {"position", m_inv.position},
                       {"serial", serialText}, {"recognised", recognised}});
            break;
        }
        if (!recognised)
            fail(NotDone, QStringLiteral("no sensor recognised on channel %1 (exactly one must be attached)")
                              .arg(m_inv.channel));
    }

    // ---- write ----

    // The file's serial numbers as bytes, or nothing after saying what is wrong with it.
    std::optional<std::vector<serial::SerialNumber>> readSerialFile(const QString& name)
    {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            fail(BadFile, QStringLiteral("cannot read %1: %2").arg(name, file.errorString()));
            return std::nullopt;
        }
        const serials::ImportReading reading = serials::ReadImportFile(&file, PositionCount);
        if (reading.count && *reading.count > PositionCount) {
            fail(BadFile, QStringLiteral("%1 holds %2 serial numbers; a channel has %3 positions")
                              .arg(name).arg(*reading.count).arg(PositionCount));
            return std::nullopt;
        }
        switch (reading.fault) {
        case serials::ImportFault::None:
            break;
        case serials::ImportFault::NoCount:
            fail(BadFile, QStringLiteral("%1 is not a serial-number file: it does not begin with a count").arg(name));
            return std::nullopt;
        case serials::ImportFault::NegativeCount:
            fail(BadFile, QStringLiteral("%1 line %2: the count %3 is negative")
                              .arg(name).arg(reading.countLine).arg(*reading.count));
            return std::nullopt;
        case serials::ImportFault::FileEnded:
            fail(BadFile, QStringLiteral("%1 ends after %2 of its %3 serial numbers")
                              .arg(name).arg(reading.entries.size()).arg(*reading.count));
            return std::nullopt;
        case serials::ImportFault::TooManyEntries: // refused above, by its count
        case serials::ImportFault::MalformedEntry:
            break; // named below with the other entries that are no serial number
        }
        if (*reading.count == 0) {
            fail(BadFile, QStringLiteral("%1 holds no serial numbers").arg(name));
            return std::nullopt;
        }
        std::vector<serial::SerialNumber> serials;
        for (qsizetype i = 0; i < reading.entries.size(); ++i) {
            const QString& entry = reading.entries[i].text;
            const QStringList fields = serials::SerialFields(entry);
            serial::SerialNumber bytes{};
            bool valid = fields.size() == qsizetype(bytes.size());
            for (std::size_t b = 0; valid && b < bytes.size(); ++b) {
                const auto byte = serial::HexByte(fields[qsizetype(b)]);
                valid = byte && fields[qsizetype(b)].size() == 2;
                bytes[b] = byte.value_or(0);
            }
            if (!valid) {
                fail(BadFile, QStringLiteral("%1: entry %2 \"%3\" is not eight hexadecimal bytes such as "
                                             "28 1C 7A 5B 06 00 00 75").arg(name).arg(i + 1).arg(entry.left(40)));
                return std::nullopt;
            }
            serials.push_back(bytes);
        }
        return serials;
    }

    void write()
    {
        const auto serials = readSerialFile(m_inv.inputFile);
        if (!serials)
            return;
        const int n = int(serials->size());
        const auto channel = std::uint8_t(m_inv.channel);

        enum class Written { Confirmed, Failed, EchoDiffers, NotSent };
        std::vector<Written> written(std::size_t(n), Written::NotSent);
        {
            ProgressBar bar(m_console.err, m_console.progressBar, QStringLiteral("writing"), n);
            for (int p = 1; p <= n; ++p) {
                bar.show(p - 1);
                const serial::SerialNumber& sent = (*serials)[std::size_t(p - 1)];
                const auto answer = exchange(serial::WriteSerialRequest(address(), channel, std::uint8_t(p), sent),
                                             QStringLiteral("position %1").arg(p));
                if (!answer)
                    break; // the module is gone or garbled: nothing more is sent
                Written& outcome = written[std::size_t(p - 1)];
                switch (serial::JudgeWrite(*answer, std::uint8_t(p), sent)) {
                case serial::WriteOutcome::Stored:
                    outcome = Written::Confirmed;
                    break;
                case serial::WriteOutcome::NotStored:
                    outcome = Written::Failed;
                    fail(NotDone, QStringLiteral("position %1: the module did not confirm the write").arg(p));
                    break;
                case serial::WriteOutcome::EchoDiffers:
                    outcome = Written::EchoDiffers;
                    fail(NotDone, QStringLiteral("position %1: sent %2, the module echoed %3 at position %4")
                                      .arg(p)
                                      .arg(Text(serial::SerialText(sent)),
                                           Text(serial::SerialText(serial::SerialAt(*answer, 3))))
                                      .arg(serial::WrittenPosition(*answer)));
                    break;
                }
                bar.show(p);
            }
        }

        std::optional<QStringList> readBack;
        const bool allSent = written.back() != Written::NotSent;
        if (m_inv.verify && allSent)
            readBack = readTable(n, QStringLiteral("read-back"));

        auto writtenText = [](Written w) {
            switch (w) {
            case Written::Confirmed: return QStringLiteral("ok");
            case Written::Failed: return QStringLiteral("failed");
            case Written::EchoDiffers: return QStringLiteral("echo differs");
            case Written::NotSent: break;
            }
            return QStringLiteral("not sent");
        };
        QStringList texts;
        for (const serial::SerialNumber& s : *serials)
            texts << Text(serial::SerialText(s));
        for (int p = 1; readBack && p <= n; ++p) {
            if (readBack->at(p - 1) != texts[p - 1])
                fail(NotDone, QStringLiteral("position %1 reads back as %2").arg(p).arg(readBack->at(p - 1)));
        }

        const bool verified = readBack.has_value();
        auto verifiedText = [&](int p) {
            if (!verified)
                return QStringLiteral("-");
            return readBack->at(p - 1) == texts[p - 1] ? QStringLiteral("ok") : readBack->at(p - 1);
        };
        switch (m_inv.format) {
        case Format::Table: {
            QList<TextTable::Column> columns{{QStringLiteral("position")},
                                             {QStringLiteral("serial number"), TextTable::Align::Left},
                                             {QStringLiteral("written"), TextTable::Align::Left}};
            if (m_inv.verify)
                columns.append({QStringLiteral("read back"), TextTable::Align::Left});
            TextTable table(columns);
            for (int p = 1; p <= n; ++p) {
                QStringList row{QString::number(p), texts[p - 1], writtenText(written[std::size_t(p - 1)])};
                if (m_inv.verify)
                    row << verifiedText(p);
                table.addRow(row);
            }
            m_console.out << table.text() << Qt::flush;
            break;
        }
        case Format::Csv: {
            core::DelimitedWriter writer;
            writer.text("position").text("serial").text("written");
            if (m_inv.verify)
                writer.text("read back");
            writer.endRecord();
            for (int p = 1; p <= n; ++p) {
                writer.number(p).text(texts[p - 1]).text(writtenText(written[std::size_t(p - 1)]));
                if (m_inv.verify)
                    writer.text(verifiedText(p));
                writer.endRecord();
            }
            printCsv(writer);
            break;
        }
        case Format::Json: {
            QJsonArray positions;
            for (int p = 1; p <= n; ++p) {
                QJsonObject position{{"position", p},
                                     {"serial", texts[p - 1]},
                                     {"written", writtenText(written[std::size_t(p - 1)])}};
                if (verified)
                    position.insert("readBack", readBack->at(p - 1));
                positions.append(position);
            }
            printJson({{"address", m_inv.address}, {"channel", m_inv.channel}, {"positions", positions}});
            break;
        }
        }
    }

    // ---- compare ----

    void compare()
    {
        QStringList expected;
        if (!m_inv.expectedFile.isEmpty()) {
            const auto file = readSerialFile(m_inv.expectedFile);
            if (!file)
                return;
            for (const serial::SerialNumber& s : *file)
                expected << Text(serial::SerialText(s));
        }
        const int count = m_inv.count > 0 ? m_inv.count : int(expected.size());
        expected = expected.mid(0, count);
        const auto stored = readTable(count, QStringLiteral("channel %1").arg(m_inv.channel));
        if (!stored)
            return;
        const auto values = exchange(serial::MeasurementRequest(address(), 3, std::uint8_t(m_inv.channel), 1,
                                                                std::uint8_t(count)),
                                     QStringLiteral("values of channel %1").arg(m_inv.channel));
        if (!values)
            return;
        std::vector<std::uint16_t> raw;
        for (int k = 0; k < count; ++k)
            raw.push_back(serial::RegisterAt(*values, std::size_t(k)));
        const auto rows = sensors::CompareChannel(expected, *stored, sensors::FoundByMeasurement(*stored, raw));
        printComparison(rows, !expected.isEmpty());
        const auto differ = std::ranges::count_if(rows, [](const sensors::PositionRow& r) {
            return r.state != sensors::PositionState::Ok;
        });
        if (differ > 0)
            fail(NotDone, QStringLiteral("%1 of %2 positions of channel %3 are not ok")
                              .arg(differ).arg(rows.size()).arg(m_inv.channel));
    }

    void printComparison(const std::vector<sensors::PositionRow>& rows, bool withExpected)
    {
        auto shown = [](const QString& serial) { return serial.isEmpty() ? QStringLiteral("-") : serial; };
        switch (m_inv.format) {
        case Format::Table: {
            QList<TextTable::Column> columns{{QStringLiteral("position")}};
            if (withExpected)
                columns.append({QStringLiteral("expected"), TextTable::Align::Left});
            columns << TextTable::Column{QStringLiteral("stored"), TextTable::Align::Left}
                    << TextTable::Column{QStringLiteral("found"), TextTable::Align::Left}
                    << TextTable::Column{QStringLiteral("state"), TextTable::Align::Left};
            TextTable table(columns);
            for (const sensors::PositionRow& r : rows) {
                QStringList row{QString::number(r.position)};
                if (withExpected)
                    row << shown(r.expected);
                row << shown(r.stored) << shown(r.found) << sensors::StateName(r.state);
                table.addRow(row);
            }
            m_console.out << table.text() << Qt::flush;
            break;
        }
        case Format::Csv:
            m_console.out << QString::fromUtf8(sensors::ComparisonCsv({{m_inv.channel, rows}})) << Qt::flush;
            break;
        case Format::Json: {
            QJsonArray positions;
            for (const sensors::PositionRow& r : rows) {
                QJsonObject position{{"position", r.position}, {"stored", r.stored}, {"found", r.found},
                                     {"state", sensors::StateName(r.state)}};
                if (withExpected)
                    position.insert("expected", r.expected);
                positions.append(position);
            }
            printJson({{"address", m_inv.address}, {"channel", m_inv.channel}, {"ok", sensors::AllOk(rows)},
                       {"positions", positions}});
            break;
        }
        }
    }

    // ---- replace ----

    bool confirmed(const QString& question)
    {
        if (m_inv.yes)
            return true;
        m_console.err << question << " [y/N] " << Qt::flush;
        const QString answer = m_console.in ? m_console.in->readLine().trimmed().toLower() : QString();
        return answer == QLatin1String("y") || answer == QLatin1String("yes");
    }

    // The stored entry at the position, read back; nothing after saying why it could not be read.
    std::optional<QString> storedAt(int position, const QString& what)
    {
        const auto table = readTable(position, what);
        if (!table)
            return std::nullopt;
        return table->at(position - 1);
    }

    bool writeAt(int position, const serial::SerialNumber& serial)
    {
        const auto answer = exchange(serial::WriteSerialRequest(address(), std::uint8_t(m_inv.channel),
                                                                std::uint8_t(position), serial),
                                     QStringLiteral("write at position %1").arg(position));
        return answer && serial::JudgeWrite(*answer, std::uint8_t(position), serial) == serial::WriteOutcome::Stored;
    }

    void replace()
    {
        const int p = m_inv.position;
        const auto before = storedAt(p, QStringLiteral("channel %1").arg(m_inv.channel));
        if (!before)
            return;
        const QString old = sensors::IsBlankSerial(*before) ? QString() : *before;
        const auto readIn = exchange(serial::ReadInRequest(address(), std::uint8_t(m_inv.channel), std::uint8_t(p)),
                                     QStringLiteral("read-in"));
        if (!readIn)
            return;
        if ((*readIn)[3] != serial::FamilyCode) {
            fail(NotDone, QStringLiteral("no sensor recognised on channel %1: attach the new sensor alone (the "
                                         "module reads in exactly one); nothing was written").arg(m_inv.channel));
            return;
        }
        const serial::SerialNumber fresh = serial::SerialAt(*readIn, 3);
        const QString freshText = Text(serial::SerialText(fresh));
        report({{"address", m_inv.address}, {"channel", m_inv.channel}, {"position", p}, {"old", old}, {"new", freshText}},
               QStringLiteral("channel %1 position %2: old %3, new %4")
                   .arg(m_inv.channel).arg(p).arg(old.isEmpty() ? QStringLiteral("(none)") : old, freshText));
        if (!confirmed(QStringLiteral("Write %1 at position %2?").arg(freshText).arg(p))) {
            cancelReplacement(p, *before);
            return;
        }
        if (!writeAt(p, fresh)) {
            if (m_status == Success)
                fail(NotDone, QStringLiteral("position %1: the module did not confirm the write").arg(p));
            return;
        }
        const auto after = storedAt(p, QStringLiteral("read-back"));
        if (!after)
            return;
        if (*after != freshText) {
            fail(NotDone, QStringLiteral("position %1 reads back as %2, not %3: the sensor is not replaced and "
                                         "nothing was recorded").arg(p).arg(*after, freshText));
            return;
        }
        QString error;
        const QString log = settingsFile(sensors::ReplacementsFileName);
        if (log.isEmpty()
            || !sensors::AppendReplacement(log, {QDateTime::currentDateTime(), m_inv.address, m_inv.channel, p, old,
                                                 freshText}, &error)) {
            fail(BadFile, QStringLiteral("replaced, but not recorded in %1: %2").arg(log, error));
            return;
        }
        report({{"replaced", true}, {"recorded", log}}, QStringLiteral("replaced and verified; recorded in %1").arg(log));
    }

    // A line of the replacement's progress: an object of its own in JSON, a line of text otherwise.
    void report(const QJsonObject& json, const QString& text)
    {
        if (m_inv.format == Format::Json)
            printJson(json);
        else
            m_console.out << text << '\n' << Qt::flush;
    }

    // The module may take a sensor in at the position while reading it: then the old entry goes back.
    void cancelReplacement(int p, const QString& before)
    {
        fail(NotDone, QStringLiteral("cancelled: position %1 is not replaced").arg(p));
        const auto now = storedAt(p, QStringLiteral("read-back"));
        if (!now || *now == before)
            return;
        writeAt(p, sensors::SerialBytes(before).value_or(serial::SerialNumber{}));
        const auto restored = storedAt(p, QStringLiteral("read-back"));
        if (restored && *restored == before)
            m_console.err << "qxcli: the module had taken in the new sensor while reading it; position " << p
                          << " holds " << before << " again\n" << Qt::flush;
        else
            m_console.err << "qxcli: position " << p << " could not be set back to " << before << '\n' << Qt::flush;
    }

    const Invocation& m_inv;
    ModuleClient& m_client;
    Console& m_console;
    StopRequest* m_stop;
    const alarms::Limits* m_limits; // nothing: values are not judged
    alarms::Judge m_judge;
    QMetaObject::Connection m_retryNote;
    int m_status = Success;
    bool m_lineLost = false;
    bool m_knownNotKept = false;
    std::optional<sensors::SensorDirectory> m_directory; // read, check: the names and offsets of sensors.csv
};

} // namespace

int RunCommand(const Invocation& invocation, ModuleClient& client, Console& console, StopRequest* stop,
               const alarms::Limits* limits)
{
    return Runner(invocation, client, console, stop, limits).run();
}

} // namespace cli
