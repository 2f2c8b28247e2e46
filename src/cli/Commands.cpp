#include "cli/Commands.h"

#include "alarms/Judge.h"
#include "cli/Check.h"
#include "cli/ExitCodes.h"
#include "cli/Output.h"
#include "cli/ProgressBar.h"
#include "core/DelimitedText.h"
#include "measure/Decoding.h"
#include "measure/ReadingCsv.h"
#include "procedures/ChannelComparison.h"
#include "procedures/ModuleRequests.h"
#include "procedures/ReadChannels.h"
#include "procedures/SensorReplacement.h"
#include "procedures/StoredListReading.h"
#include "procedures/WriteList.h"
#include "sensors/ComparisonTable.h"
#include "sensors/ImportFile.h"
#include "sensors/KnownSerials.h"
#include "sensors/Replacements.h"
#include "sensors/SensorDirectory.h"
#include "sensors/SensorsFile.h"
#include "sensors/SerialListFile.h"
#include "serial/ModuleClient.h"
#include "serial/SerialTransport.h"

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

QString Now()
{
    return measure::ReadingTime(QDateTime::currentDateTime());
}

class Runner {
public:
    Runner(const Invocation& invocation, serial::ModuleClient& client, Console& console, StopRequest* stop,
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
        m_retryNote = QObject::connect(&m_client, &serial::ModuleClient::retrying, &m_client, note);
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
    std::uint8_t channel() const { return static_cast<std::uint8_t>(m_inv.channel); }

    // Reports a failure on standard error; the exit status is that of the first.
    void fail(int status, const QString& message)
    {
        // A check says it all in its status line.
        if (m_inv.command != Command::Check)
            m_console.err << "qxcli: " << message << '\n' << Qt::flush;
        if (m_status == Success)
            m_status = status;
    }

    // Runs the procedure through the client. Every request that fails is reported, naming it, and
    // every stored list read is kept.
    void drive(procedures::Procedure& procedure)
    {
        procedure.keepListsWith([this](const procedures::StoredList& list) { keepKnown(list.serials); });
        procedures::Drive(procedure, m_client, [this](const procedures::Step& step, const serial::Exchange& done) {
            report(step.what, done);
        });
    }

    // Why a request failed, with its attempts when they were several; the exit status follows it.
    // Empty for an answer.
    QString report(const QString& what, const serial::Exchange& done)
    {
        QString problem = done.problem;
        int status = Success;
        switch (done.result) {
        case serial::ExchangeResult::Answered:
            return {};
        case serial::ExchangeResult::Refused:
            status = WrongAnswer;
            break;
        case serial::ExchangeResult::BadAnswer:
            status = WrongAnswer;
            problem += QStringLiteral(" (%1 attempts)").arg(done.attempts);
            break;
        case serial::ExchangeResult::NoAnswer:
            status = NoAnswer;
            problem += QStringLiteral(" (%1 attempts)").arg(done.attempts);
            break;
        case serial::ExchangeResult::LineLost:
            status = PortUnavailable;
            m_lineLost = true;
            break;
        }
        fail(status, QStringLiteral("%1: %2").arg(what, problem));
        return problem;
    }

    void render(const Output& output) { Render(m_console.out, m_inv.format, output); }

    static OutputCell Cell(const QJsonValue& value, const QString& shown = {}) { return {value, shown}; }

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

    // ---- read, check ----

    // sensors.csv and the known stored lists of the settings folder, for read and check.
    void loadDirectory()
    {
        if (m_console.settingsFolder.isEmpty())
            return;
        m_directory.emplace(m_console.settingsFolder);
        for (const QString& error : m_directory->load())
            m_console.err << "qxcli: " << error << " (the line is left out)\n" << Qt::flush;
    }

    std::optional<sensors::Identity> identityAt(int channel, int position) const
    {
        return m_directory ? m_directory->at(m_inv.address, channel, position) : std::nullopt;
    }

    // Each channel in turn, with the offsets of the sensors named at its positions; after a lost line
    // the rest are not tried.
    std::vector<ChannelReading> readChannels()
    {
        if (m_directory)
            m_directory->refreshKnown();
        procedures::ReadChannels reading({address(), std::uint8_t(m_inv.function), m_inv.channels,
                                          std::uint8_t(m_inv.start), std::uint8_t(m_inv.count), false});
        std::vector<QString> errors;
        procedures::Drive(reading, m_client, [&](const procedures::Step& step, const serial::Exchange& done) {
            errors.push_back(report(step.what, done));
        });
        std::vector<ChannelReading> readings;
        for (std::size_t i = 0; i < reading.result().size(); ++i) {
            const procedures::ChannelValues& values = reading.result()[i];
            ChannelReading taken{values.channel, values.raw, errors[i], {}};
            for (std::size_t k = 0; k < values.raw.size(); ++k) {
                const auto identity = identityAt(values.channel, m_inv.start + int(k));
                taken.offsets.push_back(identity ? identity->sensor.offsetHundredths : 0);
            }
            readings.push_back(std::move(taken));
        }
        return readings;
    }

    int check()
    {
        loadDirectory();
        const PluginReport report = JudgeOnce(*m_limits, m_inv.address, m_inv.start, readChannels(),
                                              QDateTime::currentMSecsSinceEpoch());
        m_console.out << report.text << '\n' << Qt::flush;
        return report.status;
    }

    void read()
    {
        loadDirectory();
        bool printed = false; // a reading: the CSV header is out, a table needs a blank line before the next
        QElapsedTimer clock;
        for (int round = 1; m_inv.repeat == 0 || round <= m_inv.repeat; ++round) {
            clock.start();
            const QString time = Now();
            const std::vector<ChannelReading> readings = readChannels();
            judge(readings);
            // A reading in which no channel answered has nothing to show: its errors say it all.
            const bool answered = std::ranges::any_of(readings, [](const ChannelReading& r) { return !r.raw.empty(); });
            if (answered) {
                if (printed && m_inv.format == Format::Table)
                    m_console.out << '\n';
                render(readingOutput(time, readings, !printed));
                printed = true;
            }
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

    // Positions down, channels across; the log's lines in CSV; the channels nested in JSON.
    Output readingOutput(const QString& time, const std::vector<ChannelReading>& readings, bool csvHeader) const
    {
        Output output;
        output.heading = time;
        output.columns.append({QStringLiteral("position")});
        for (const ChannelReading& r : readings) {
            output.columns.append({QStringLiteral("channel %1").arg(r.channel)});
            if (m_limits)
                output.columns.append({QStringLiteral("state")});
        }
        for (int k = 0; k < m_inv.count; ++k) {
            QList<OutputCell> row{Cell(m_inv.start + k)};
            for (const ChannelReading& r : readings) {
                row << Cell({}, r.raw.empty() ? QStringLiteral("-")
                                              : measure::CorrectedText(r.raw[std::size_t(k)],
                                                                       measure::OffsetAt(r.offsets, std::size_t(k))));
                for (const QString& state : stateOf(r.channel, m_inv.start + k))
                    row << Cell(state);
            }
            output.rows.append(row);
        }
        if (m_inv.format == Format::Csv)
            output.csv = readingCsv(time, readings, csvHeader);
        if (m_inv.format == Format::Json)
            output.json = readingJson(time, readings);
        return output;
    }

    QByteArray readingCsv(const QString& time, const std::vector<ChannelReading>& readings, bool csvHeader) const
    {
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
                                          + (named ? sensors::LogColumns(identityAt(r.channel, position), r.raw[k])
                                                   : QStringList{}));
            }
        return writer.data();
    }

    QJsonObject readingJson(const QString& time, const std::vector<ChannelReading>& readings) const
    {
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
        return {{"time", time}, {"address", m_inv.address}, {"channels", channels}};
    }

    // ---- address ----

    void printAddress(int moduleAddress)
    {
        Output output;
        output.record = true;
        output.columns = {{QStringLiteral("address")}};
        output.rows = {{Cell(moduleAddress)}};
        render(output);
    }

    void readAddress()
    {
        procedures::ReadAddress reading;
        drive(reading);
        if (const auto found = reading.result())
            printAddress(*found);
    }

    void setAddress()
    {
        procedures::ChangeAddress change(address(), std::uint8_t(m_inv.newAddress));
        drive(change);
        const auto now = change.result();
        if (!now)
            return;
        if (!change.taken()) {
            fail(NotDone, QStringLiteral("the module answered with address %1, not %2").arg(*now).arg(m_inv.newAddress));
            return;
        }
        printAddress(*now);
    }

    // ---- search ----

    void search()
    {
        const int first = m_inv.channels.front();
        procedures::Search searching(address(), std::uint8_t(first), std::uint8_t(m_inv.channels.size()));
        drive(searching);
        const auto counts = searching.result();
        if (!counts)
            return;
        Output output;
        output.columns = {{QStringLiteral("channel")}, {QStringLiteral("sensors found"), QStringLiteral("sensors")}};
        for (std::size_t k = 0; k < counts->size(); ++k)
            output.rows.append({Cell(first + int(k)), Cell((*counts)[k])});
        output.keys = {{"address", m_inv.address}};
        output.rowsKey = QStringLiteral("channels");
        render(output);
    }

    // ---- serials ----

    // The first `count` entries of the channel's stored list; nothing after saying why it could not be read.
    std::optional<QStringList> readTable(int count)
    {
        procedures::ReadStoredList reading(address(), channel(), count);
        drive(reading);
        return reading.result();
    }

    void serials()
    {
        const auto entries = readTable(m_inv.count);
        if (!entries)
            return;
        if (!m_inv.outputFile.isEmpty()) {
            QString error;
            if (!core::WriteWholeFile(m_inv.outputFile, sensors::SerialListText(entries->size(), *entries), &error))
                fail(BadFile, QStringLiteral("cannot write %1: %2").arg(m_inv.outputFile, error));
            return;
        }
        Output output;
        output.columns = {{QStringLiteral("position")},
                          {QStringLiteral("serial number"), QStringLiteral("serial"), {}, TextTable::Align::Left}};
        for (qsizetype k = 0; k < entries->size(); ++k)
            output.rows.append({Cell(int(k) + 1), Cell(entries->at(k))});
        output.keys = {{"address", m_inv.address}, {"channel", m_inv.channel}};
        output.rowsKey = QStringLiteral("serials");
        render(output);
    }

    // ---- read-in ----

    void readIn()
    {
        procedures::ReadIn reading(address(), channel(), std::uint8_t(m_inv.position));
        drive(reading);
        const auto found = reading.result();
        if (!found)
            return;
        Output output;
        output.columns = {{QStringLiteral("channel")},
                          {QStringLiteral("position")},
                          {QStringLiteral("serial number"), QStringLiteral("serial"), {}, TextTable::Align::Left},
                          {QStringLiteral("result"), QStringLiteral("recognised"), {}, TextTable::Align::Left}};
        output.rows = {{Cell(m_inv.channel), Cell(m_inv.position), Cell(procedures::SerialText(found->serial)),
                        Cell(found->recognised, found->recognised ? QStringLiteral("recognised")
                                                                  : QStringLiteral("not recognised"))}};
        output.keys = {{"address", m_inv.address}};
        render(output);
        if (!found->recognised)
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
        const sensors::ImportReading reading = sensors::ReadImportFile(&file, serial::PositionCount);
        if (reading.count && *reading.count > serial::PositionCount) {
            fail(BadFile, QStringLiteral("%1 holds %2 serial numbers; a channel has %3 positions")
                              .arg(name).arg(*reading.count).arg(serial::PositionCount));
            return std::nullopt;
        }
        switch (reading.fault) {
        case sensors::ImportFault::None:
            break;
        case sensors::ImportFault::NoCount:
            fail(BadFile, QStringLiteral("%1 is not a serial-number file: it does not begin with a count").arg(name));
            return std::nullopt;
        case sensors::ImportFault::NegativeCount:
            fail(BadFile, QStringLiteral("%1 line %2: the count %3 is negative")
                              .arg(name).arg(reading.countLine).arg(*reading.count));
            return std::nullopt;
        case sensors::ImportFault::FileEnded:
            fail(BadFile, QStringLiteral("%1 ends after %2 of its %3 serial numbers")
                              .arg(name).arg(reading.entries.size()).arg(*reading.count));
            return std::nullopt;
        case sensors::ImportFault::TooManyEntries: // refused above, by its count
        case sensors::ImportFault::MalformedEntry:
            break; // named below with the other entries that are no serial number
        }
        if (*reading.count == 0) {
            fail(BadFile, QStringLiteral("%1 holds no serial numbers").arg(name));
            return std::nullopt;
        }
        std::vector<serial::SerialNumber> serials;
        for (qsizetype i = 0; i < reading.entries.size(); ++i) {
            const QString& entry = reading.entries[i].text;
            const QStringList fields = sensors::SerialFields(entry);
            serial::SerialNumber bytes{};
            bool valid = fields.size() == qsizetype(bytes.size());
            for (std::size_t b = 0; valid && b < bytes.size(); ++b) {
                const auto byte = sensors::HexByte(fields[qsizetype(b)]);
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
        procedures::WriteList writing(address(), channel(), *serials, m_inv.verify);
        writing.keepListsWith([this](const procedures::StoredList& list) { keepKnown(list.serials); });
        {
            ProgressBar bar(m_console.err, m_console.progressBar, QStringLiteral("writing"), n);
            int sent = 0;
            bar.show(0);
            procedures::Drive(writing, m_client, [&](const procedures::Step& step, const serial::Exchange& done) {
                report(step.what, done);
                if (sent < n)
                    bar.show(++sent);
            });
        }
        for (int p = 1; p <= n; ++p) {
            const procedures::PositionWritten& w = writing.written()[std::size_t(p - 1)];
            if (w.outcome == procedures::Written::Failed)
                fail(NotDone, QStringLiteral("position %1: the module did not confirm the write").arg(p));
            if (w.outcome == procedures::Written::EchoDiffers)
                fail(NotDone, QStringLiteral("position %1: sent %2, the module echoed %3 at position %4")
                                  .arg(p)
                                  .arg(procedures::SerialText((*serials)[std::size_t(p - 1)]),
                                       procedures::SerialText(w.echoed))
                                  .arg(w.echoedPosition));
        }
        const std::optional<QStringList>& readBack = writing.readBack();
        for (int p : writing.readBackDiffers())
            fail(NotDone, QStringLiteral("position %1 reads back as %2").arg(p).arg(readBack->at(p - 1)));

        auto writtenText = [](procedures::Written w) {
            switch (w) {
            case procedures::Written::Confirmed: return QStringLiteral("ok");
            case procedures::Written::Failed: return QStringLiteral("failed");
            case procedures::Written::EchoDiffers: return QStringLiteral("echo differs");
            case procedures::Written::NotSent: break;
            }
            return QStringLiteral("not sent");
        };
        Output output;
        output.columns = {{QStringLiteral("position")},
                          {QStringLiteral("serial number"), QStringLiteral("serial"), {}, TextTable::Align::Left},
                          {QStringLiteral("written"), {}, {}, TextTable::Align::Left}};
        if (m_inv.verify)
            output.columns.append({QStringLiteral("read back"), {}, QStringLiteral("readBack"), TextTable::Align::Left});
        for (int p = 1; p <= n; ++p) {
            const QString text = procedures::SerialText((*serials)[std::size_t(p - 1)]);
            QList<OutputCell> row{Cell(p), Cell(text), Cell(writtenText(writing.written()[std::size_t(p - 1)].outcome))};
            if (m_inv.verify && readBack) {
                const QString back = readBack->at(p - 1);
                row << Cell(back, back == text ? QStringLiteral("ok") : back);
            } else if (m_inv.verify) {
                row << Cell({}, QStringLiteral("-"));
            }
            output.rows.append(row);
        }
        output.keys = {{"address", m_inv.address}, {"channel", m_inv.channel}};
        output.rowsKey = QStringLiteral("positions");
        render(output);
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
                expected << procedures::SerialText(s);
        }
        const int count = m_inv.count > 0 ? m_inv.count : int(expected.size());
        procedures::CompareChannel comparing(address(), channel(), count, expected.mid(0, count));
        drive(comparing);
        const auto& rows = comparing.result();
        if (!rows)
            return;
        render(comparisonOutput(*rows, !comparing.expected().isEmpty()));
        const int differ = sensors::DifferenceCount(*rows);
        if (differ > 0)
            fail(NotDone, QStringLiteral("%1 of %2 positions of channel %3 are not ok")
                              .arg(differ).arg(rows->size()).arg(m_inv.channel));
    }

    // The CSV is the one the window exports.
    Output comparisonOutput(const std::vector<sensors::PositionRow>& rows, bool withExpected) const
    {
        auto shown = [](const QString& serial) { return Cell(serial, serial.isEmpty() ? QStringLiteral("-") : serial); };
        Output output;
        output.columns = {{QStringLiteral("position")}};
        if (withExpected)
            output.columns.append({QStringLiteral("expected"), {}, {}, TextTable::Align::Left});
        for (const char* title : {"stored", "found", "state"})
            output.columns.append({QString::fromLatin1(title), {}, {}, TextTable::Align::Left});
        for (const sensors::PositionRow& r : rows) {
            QList<OutputCell> row{Cell(r.position)};
            if (withExpected)
                row << shown(r.expected);
            row << shown(r.stored) << shown(r.found) << Cell(sensors::StateName(r.state));
            output.rows.append(row);
        }
        output.keys = {{"address", m_inv.address}, {"channel", m_inv.channel}, {"ok", sensors::AllOk(rows)}};
        output.rowsKey = QStringLiteral("positions");
        if (m_inv.format == Format::Csv)
            output.csv = sensors::ComparisonCsv({{m_inv.channel, rows}});
        return output;
    }

    // ---- replace ----

    // A serial number, or what stood where there was none.
    static QString Shown(const QString& serial) { return serial.isEmpty() ? QStringLiteral("(none)") : serial; }

    bool confirmed(const QString& question)
    {
        if (m_inv.yes)
            return true;
        m_console.err << question << " [y/N] " << Qt::flush;
        const QString answer = m_console.in ? m_console.in->readLine().trimmed().toLower() : QString();
        return answer == QLatin1String("y") || answer == QLatin1String("yes");
    }

    void replace()
    {
        using Outcome = procedures::ReplaceSensor::Outcome;
        const int p = m_inv.position;
        // The module reads in whatever single sensor it finds on the channel.
        if (!confirmed(QStringLiteral("attach only the new sensor to channel %1, then continue").arg(m_inv.channel))) {
            fail(NotDone, QStringLiteral("cancelled: nothing was read in or written"));
            return;
        }
        procedures::ReplaceSensor replacing(address(), channel(), p, p);
        drive(replacing);
        if (replacing.outcome() == Outcome::AwaitingDecision) {
            const QString old = replacing.old();
            const QString& fresh = replacing.fresh();
            progress({{"address", m_inv.address}, {"channel", m_inv.channel}, {"position", p}, {"old", old}, {"new", fresh}},
                     QStringLiteral("channel %1 position %2: old %3, new %4")
                         .arg(m_inv.channel).arg(p).arg(Shown(old), fresh));
            const bool yes = confirmed(QStringLiteral("Write %1 at position %2?").arg(fresh).arg(p));
            if (!yes)
                fail(NotDone, QStringLiteral("cancelled: position %1 is not replaced").arg(p));
            replacing.decide(yes);
            drive(replacing);
        }
        const QString before = replacing.before();
        switch (replacing.outcome()) {
        case Outcome::Running:
        case Outcome::AwaitingDecision:
        case Outcome::Failed:
        case Outcome::Cancelled:
            break;
        case Outcome::NoSensor:
            fail(NotDone, QStringLiteral("no sensor recognised on channel %1: attach the new sensor alone (the "
                                         "module reads in exactly one); nothing was written").arg(m_inv.channel));
            break;
        case Outcome::NotStored:
            fail(NotDone, QStringLiteral("position %1: the module did not confirm the write").arg(p));
            break;
        case Outcome::ReadBackDiffers:
            fail(NotDone, QStringLiteral("position %1 reads back as %2, not %3: the sensor is not replaced and "
                                         "nothing was recorded").arg(p).arg(replacing.readBack(), replacing.fresh()));
            break;
        case Outcome::Restored:
            m_console.err << "qxcli: the module had taken in the new sensor while reading it; position " << p
                          << " holds " << before << " again\n" << Qt::flush;
            break;
        case Outcome::NotRestored:
            m_console.err << "qxcli: position " << p << " could not be set back to " << before << '\n' << Qt::flush;
            break;
        case Outcome::Replaced:
            record(replacing);
            break;
        }
    }

    void record(const procedures::ReplaceSensor& replacing)
    {
        QString error;
        const QString log = settingsFile(sensors::ReplacementsFileName);
        if (log.isEmpty()
            || !sensors::AppendReplacement(log, {QDateTime::currentDateTime(), m_inv.address, m_inv.channel,
                                                 replacing.position(), replacing.old(), replacing.fresh()}, &error)) {
            fail(BadFile, QStringLiteral("replaced, but not recorded in %1: %2").arg(log, error));
            return;
        }
        const QString old = replacing.old();
        progress({{"replaced", true}, {"channel", m_inv.channel}, {"position", replacing.position()}, {"old", old},
                  {"new", replacing.fresh()}, {"recorded", log}},
                 QStringLiteral("channel %1 position %2: %3 -> %4 written and read back; recorded in %5")
                     .arg(m_inv.channel).arg(replacing.position())
                     .arg(Shown(old), replacing.fresh(), log));
    }

    // A line of the replacement's progress: an object of its own in JSON, a line of text otherwise.
    void progress(const QJsonObject& json, const QString& text)
    {
        if (m_inv.format == Format::Json)
            m_console.out << QJsonDocument(json).toJson(QJsonDocument::Compact) << '\n' << Qt::flush;
        else
            m_console.out << text << '\n' << Qt::flush;
    }

    const Invocation& m_inv;
    serial::ModuleClient& m_client;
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

int RunCommand(const Invocation& invocation, serial::ModuleClient& client, Console& console, StopRequest* stop,
               const alarms::Limits* limits)
{
    return Runner(invocation, client, console, stop, limits).run();
}

} // namespace cli
