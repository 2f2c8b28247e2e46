#include "report/LogCycle.h"

#include "core/DelimitedText.h"
#include "measure/Decoding.h"
#include "serial/ModuleLayout.h"

#include <QBuffer>
#include <cmath>
#include <map>
#include <set>

namespace report {

namespace {

struct LogLine {
    QDateTime time;
    int address = 0;
    int channel = 0;
    int position = 0;
    std::uint16_t raw = 0;
    int offset = 0; // hundredths: the corrected value's distance from the module's
};

constexpr int NoColumn = -1;
// Fields before "corrected" that ParseLine reads itself: time, address, channel, position, raw, text.
constexpr int LeadingFields = 6;

// The fields of a line; nothing beyond its end.
QStringList Fields(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    core::DelimitedReader reader(&buffer);
    QStringList fields;
    while (const std::optional<QString> field = reader.nextField())
        fields << *field;
    return fields;
}

// The offset a line's "corrected" field records (0 where it is empty: a sensor sensors.csv did not
// name, or a fault word); nothing for a field that is no number.
std::optional<int> LoggedOffset(std::uint16_t raw, const QString& corrected)
{
    if (corrected.isEmpty() || measure::FaultOf(raw) != measure::Fault::None)
        return 0;
    bool ok = false;
    const double degrees = corrected.toDouble(&ok);
    if (!ok || std::abs(degrees) > 1000)
        return std::nullopt;
    return int(std::lround(degrees * 100)) - measure::SignedValue(raw);
}

std::optional<int> WholeNumber(const std::optional<QString>& field, int low, int high)
{
    bool ok = false;
    const int value = field ? field->toInt(&ok) : 0;
    return ok && value >= low && value <= high ? std::optional(value) : std::nullopt;
}

// A reading, or nothing for a damaged line. The text field must be the raw value's: a line whose
// number was cut or changed is caught so. `correctedColumn` is where the header put the corrected
// value, if anywhere.
std::optional<LogLine> ParseLine(QByteArray bytes, int correctedColumn)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    core::DelimitedReader reader(&buffer);
    const std::optional<QString> time = reader.nextField();
    const auto address = WholeNumber(reader.nextField(), 1, 255);
    const auto channel = WholeNumber(reader.nextField(), 1, serial::ChannelCount);
    const auto position = WholeNumber(reader.nextField(), 1, serial::PositionCount);
    const auto raw = WholeNumber(reader.nextField(), 0, 65535);
    const std::optional<QString> text = reader.nextField();
    if (!time || !address || !channel || !position || !raw || !text || *text != measure::ValueText(std::uint16_t(*raw)))
        return std::nullopt;
    const QDateTime when = QDateTime::fromString(*time, Qt::ISODateWithMs);
    if (!when.isValid())
        return std::nullopt;
    std::optional<QString> corrected;
    for (int column = LeadingFields; column <= correctedColumn; ++column)
        corrected = reader.nextField();
    const auto offset = LoggedOffset(std::uint16_t(*raw), corrected.value_or(QString()));
    if (!offset)
        return std::nullopt;
    return LogLine{when, *address, *channel, *position, std::uint16_t(*raw), *offset};
}

bool IsHeader(const QByteArray& line)
{
    return line.startsWith("\"time\",") || line.startsWith("time,");
}

} // namespace

std::optional<QDateTime> ParseTime(const QString& text)
{
    QString iso = text.trimmed();
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    const QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return time.isValid() ? std::optional(time) : std::nullopt;
}

LogCycle ReadLogCycle(QIODevice& log, const std::optional<QDateTime>& at, const alarms::Limits& limits)
{
    LogCycle result;
    alarms::Judge judge(limits);
    int damaged = 0;
    bool taken = false; // the cycle is chosen: later lines are only counted
    std::optional<CableMap> cycle;
    std::set<int> channelsInCycle;
    std::map<int, std::pair<int, int>> sizeOf; // per address: channels, positions seen anywhere
    // The group being read: one channel's readings of one time.
    std::optional<LogLine> groupStart;
    std::vector<LogLine> group;
    // Each header says anew where the corrected value is: logs of several writers may be joined.
    int correctedColumn = NoColumn;

    const auto endGroup = [&] {
        if (!groupStart)
            return;
        const qint64 ms = groupStart->time.toMSecsSinceEpoch();
        for (const LogLine& reading : group) {
            judge.take({groupStart->address, groupStart->channel, reading.position}, reading.raw, ms, reading.offset);
            cycle->setValue(groupStart->channel, reading.position, reading.raw, reading.offset);
        }
        cycle->time = groupStart->time;
        channelsInCycle.insert(groupStart->channel);
        groupStart.reset();
        group.clear();
    };
    const auto finish = [&] {
        if (!cycle)
            return;
        for (const auto& [key, status] : judge.active())
            if (key.address == cycle->address())
                cycle->alarms.push_back({key, status});
        for (int c = 1; c <= cycle->channels(); ++c)
            for (int p = 1; p <= cycle->positions(); ++p)
                if (const alarms::Status* status = judge.status({cycle->address(), c, p}); status && cycle->cell(c, p)->kind != CellKind::NotRead) {
                    cycle->cell(c, p)->state = status->state;
                    cycle->cell(c, p)->severity = status->severity;
                }
    };

    while (!log.atEnd()) {
        const QByteArray line = log.readLine().trimmed();
        if (line.isEmpty())
            continue;
        if (IsHeader(line)) {
            const qsizetype column = Fields(line).indexOf(QStringLiteral("corrected"));
            correctedColumn = column >= LeadingFields ? int(column) : NoColumn;
            continue;
        }
        const std::optional<LogLine> reading = ParseLine(line, correctedColumn);
        if (!reading) {
            ++damaged;
            continue;
        }
        auto& size = sizeOf[reading->address];
        size = {std::max(size.first, reading->channel), std::max(size.second, reading->position)};
        if (taken)
            continue;
        if (groupStart && groupStart->address == reading->address && groupStart->channel == reading->channel
            && groupStart->time == reading->time) {
            group.push_back(*reading);
            continue;
        }
        endGroup();
        // A channel of this cycle again, or another module: the cycle is over.
        if (!cycle || cycle->address() != reading->address || channelsInCycle.count(reading->channel)) {
            if (at && reading->time > *at) {
                taken = true;
                continue;
            }
            cycle = CableMap(reading->address, 0, 0);
            channelsInCycle.clear();
            ++result.cycles;
        }
        groupStart = reading;
        group.push_back(*reading);
    }
    if (!taken)
        endGroup();
    finish();
    if (cycle) {
        const auto [channels, positions] = sizeOf[cycle->address()];
        cycle->extend(channels, positions);
        cycle->damagedLines = damaged;
        result.map = std::move(cycle);
    }
    return result;
}

} // namespace report
