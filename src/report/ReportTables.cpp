#include "report/ReportTables.h"

#include "core/DelimitedText.h"
#include "measure/Decoding.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace report {

namespace {

QString tr(const char* text, const char* disambiguation = nullptr)
{
    return QCoreApplication::translate("report", text, disambiguation);
}

// The summary's figures in the order the tables give them: minimum, mean, maximum, then the counts.
QStringList Figures(const Summary& s)
{
    const QStringList counts{QString::number(s.faults), QString::number(s.suspect), QString::number(s.silent)};
    if (!s.values)
        return QStringList{tr("无数值"), tr("无数值"), tr("无数值")} + counts;
    return QStringList{DegreesText(s.minimum), DegreesText(s.mean()), DegreesText(s.maximum)} + counts;
}

QString SeverityText(alarms::Severity severity)
{
    switch (severity) {
    case alarms::Severity::Critical: return tr("严重");
    case alarms::Severity::Warning: return tr("警告");
    case alarms::Severity::None: break;
    }
    return {};
}

// A sensor's own trouble rather than a temperature: summed up per cable, not listed one by one.
bool IsSummedUp(alarms::State state)
{
    return state == alarms::State::Fault || state == alarms::State::Silent || state == alarms::State::Suspect;
}

// "2-5, 9, 11-160": ascending positions as runs.
QString Runs(const std::vector<int>& positions)
{
    QStringList runs;
    for (std::size_t k = 0; k < positions.size();) {
        std::size_t last = k;
        while (last + 1 < positions.size() && positions[last + 1] == positions[last] + 1)
            ++last;
        runs << (last == k ? QString::number(positions[k])
                           : QStringLiteral("%1-%2").arg(positions[k]).arg(positions[last]));
        k = last + 1;
    }
    return runs.join(QStringLiteral(", "));
}

// The rows of the summary: per cable, per kind of trouble and severity, in the order of the cables
// and then of each group's first position.
std::vector<QStringList> FaultSummary(const CableMap& map)
{
    struct Group {
        int channel;
        alarms::State state;
        alarms::Severity severity;
        std::uint16_t raw; // of the first: the fault word is the group's
        std::vector<int> positions;
        qint64 sinceMs;
    };
    std::vector<Group> groups;
    std::map<std::tuple<int, alarms::State, measure::Fault, alarms::Severity>, std::size_t> groupOf;
    // The alarms are in key order: the groups come in the order of their cables and first positions.
    for (const ActiveAlarm& alarm : map.alarms) {
        const alarms::Status& s = alarm.status;
        if (!IsSummedUp(s.state))
            continue;
        const Cell* cell = map.cell(alarm.key.channel, alarm.key.position);
        const std::uint16_t raw = cell ? cell->raw : 0;
        const measure::Fault word = s.state == alarms::State::Fault ? measure::FaultOf(raw) : measure::Fault::None;
        const auto [at, added] = groupOf.try_emplace({alarm.key.channel, s.state, word, s.severity}, groups.size());
        if (added)
            groups.push_back({alarm.key.channel, s.state, s.severity, raw, {}, s.sinceMs});
        Group& group = groups[at->second];
        group.positions.push_back(alarm.key.position);
        group.sinceMs = std::min(group.sinceMs, s.sinceMs);
    }
    std::vector<QStringList> rows;
    for (const Group& group : groups)
        rows.push_back({CableText(group.channel), FaultSummaryText(group.positions, group.state, group.raw),
                        SeverityText(group.severity), LocalTimeText(QDateTime::fromMSecsSinceEpoch(group.sinceMs))});
    return rows;
}

} // namespace

QString CellText(const Cell& cell)
{
    switch (cell.kind) {
    case CellKind::NotRead: return tr("未读");
    case CellKind::Silent: return tr("无应答");
    case CellKind::Fault: break;
    case CellKind::Value: return measure::FormatHundredths(cell.hundredths());
    }
    // The report's own words, so that the companion's English report says them in English too.
    switch (measure::FaultOf(cell.raw)) {
    case measure::Fault::NotWired: return tr("未接线");
    case measure::Fault::NotRecognised: return tr("未识别");
    case measure::Fault::None: break;
    }
    return measure::ShownValueText(cell.raw);
}

QString DegreesText(double hundredths)
{
    return measure::FormatHundredths(int(std::lround(hundredths)));
}

QString PlaceText(int channel, int position)
{
    return tr("通道%1 %2#").arg(channel).arg(position);
}

QString CableText(int channel)
{
    return tr("通道%1").arg(channel);
}

QString LocalTimeText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString ZoneText(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    const int offset = local.offsetFromUtc();
    const QString utc = offset == 0 ? QStringLiteral("UTC")
                                    : QStringLiteral("UTC%1%2:%3")
                                          .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                          .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                                          .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
    // Where the system has a name for the zone ("CET", not "+08" or "UTC" again), it goes first.
    const QString name = local.timeZoneAbbreviation();
    const bool named = !name.isEmpty() && name.at(0).isLetter() && name != utc && !name.startsWith(QLatin1String("UTC"))
                       && !name.startsWith(QLatin1String("GMT"));
    return named ? name + QStringLiteral(", ") + utc : utc;
}

QString FaultSummaryText(const std::vector<int>& positions, alarms::State fault, std::uint16_t raw)
{
    const QString where = positions.size() == 1 ? tr("位置 %1", "one position").arg(Runs(positions))
                                                : tr("位置 %1", "several positions").arg(Runs(positions));
    if (fault == alarms::State::Silent)
        return tr("%1 无应答").arg(where);
    if (fault == alarms::State::Suspect)
        return tr("%1 可疑（上电值）").arg(where);
    switch (measure::FaultOf(raw)) {
    case measure::Fault::NotWired: return tr("%1 未接线").arg(where);
    case measure::Fault::NotRecognised: return tr("%1 未识别").arg(where);
    case measure::Fault::None: break;
    }
    return tr("%1 传感器故障").arg(where);
}

ReportContent MakeReport(const CableMap& map, const Statistics& statistics, int marginHundredths, const QString& station)
{
    ReportContent content;
    content.title = tr("温度分布报告");
    const QString time = map.time.isValid() ? LocalTimeText(map.time) : tr("无读数");
    content.heading = station.isEmpty() ? tr("模块地址 %1，%2").arg(map.address()).arg(time)
                                        : tr("%1，模块地址 %2，%3").arg(station).arg(map.address()).arg(time);
    if (!station.isEmpty())
        content.facts << tr("站点：%1").arg(station);
    content.facts << tr("模块地址：%1").arg(map.address())
                  << (map.time.isValid() ? tr("时间：%1（本地时间，%2；本报告的时间均为此时区）").arg(time, ZoneText(map.time))
                                         : tr("时间：%1").arg(time))
                  << tr("通道 %1 × 位置 %2").arg(map.channels()).arg(map.positions());
    if (map.damagedLines)
        content.facts << tr("记录中损坏的行（已跳过）：%1").arg(map.damagedLines);

    const QStringList figures{tr("最低"), tr("平均"), tr("最高"), tr("故障"), tr("可疑"), tr("无应答")};
    ReportTable module{tr("模块"), figures, {Figures(statistics.module)}};
    content.tables.push_back(module);

    ReportTable cables{tr("每通道"), QStringList{tr("通道")} + figures, {}};
    for (int c = 1; c <= map.channels(); ++c)
        cables.rows.push_back(map.channelRead(c) ? QStringList{CableText(c)} + Figures(statistics.cables[std::size_t(c - 1)])
                                                 : QStringList{CableText(c), tr("未读")});
    content.tables.push_back(cables);

    ReportTable hot{tr("热点：高于本层平均 %1 °C 以上").arg(DegreesText(marginHundredths)),
                    {tr("位置"), tr("数值"), tr("层平均")}, {}};
    for (const HotSpot& spot : statistics.hotSpots)
        hot.rows.push_back({PlaceText(spot.channel, spot.position), DegreesText(spot.value), DegreesText(spot.layerMean)});
    content.tables.push_back(hot);

    ReportTable alarmTable{tr("当前报警"), {tr("位置"), tr("状态"), tr("级别"), tr("数值"), tr("限值"), tr("起始")}, {}};
    for (const ActiveAlarm& alarm : map.alarms) {
        const alarms::Status& s = alarm.status;
        if (IsSummedUp(s.state))
            continue;
        alarmTable.rows.push_back({PlaceText(alarm.key.channel, alarm.key.position), alarms::ShownStateText(s.state),
                                   SeverityText(s.severity), s.value ? DegreesText(*s.value * 100) : QString(),
                                   s.limit ? DegreesText(*s.limit * 100) : QString(),
                                   LocalTimeText(QDateTime::fromMSecsSinceEpoch(s.sinceMs))});
    }
    content.tables.push_back(alarmTable);

    content.tables.push_back({tr("故障、无应答与可疑值（按通道）"), {tr("通道"), tr("状态"), tr("级别"), tr("起始")},
                              FaultSummary(map)});

    // Every value, a column per cable and a row per layer with the layer's figures at its end.
    ReportTable values{tr("各位置数值"), {tr("位置")}, {}};
    for (int c = 1; c <= map.channels(); ++c)
        values.header << CableText(c);
    values.header << tr("层平均") << tr("层最高");
    for (int p = 1; p <= map.positions(); ++p) {
        QStringList row{QString::number(p)};
        for (int c = 1; c <= map.channels(); ++c)
            row << CellText(*map.cell(c, p));
        const Summary& layer = statistics.layers[std::size_t(p - 1)];
        row << (layer.values ? DegreesText(layer.mean()) : QString()) << (layer.values ? DegreesText(layer.maximum) : QString());
        values.rows.push_back(row);
    }
    content.tables.push_back(values);
    return content;
}

QByteArray ReportCsv(const ReportContent& content)
{
    core::DelimitedWriter writer;
    writer.text(content.title).endRecord();
    for (const QString& fact : content.facts)
        writer.text(fact).endRecord();
    const auto line = [&writer](const QStringList& fields) {
        for (const QString& field : fields)
            writer.text(field);
        writer.endRecord();
    };
    for (const ReportTable& table : content.tables) {
        writer.endRecord();
        line({table.title});
        line(table.header);
        for (const QStringList& row : table.rows)
            line(row);
    }
    return writer.data();
}

} // namespace report
