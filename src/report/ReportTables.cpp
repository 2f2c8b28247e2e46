#include "report/ReportTables.h"

#include "core/DelimitedText.h"
#include "measure/Decoding.h"
#include "measure/ReadingCsv.h"

#include <QCoreApplication>
#include <cmath>

namespace report {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("report", text);
}

// The summary's figures in the order the tables give them: minimum, mean, maximum, then the counts.
QStringList Figures(const Summary& s)
{
    if (!s.values)
        return {tr("无数值"), tr("无数值"), tr("无数值"), QString::number(s.faults), QString::number(s.silent)};
    return {DegreesText(s.minimum), DegreesText(s.mean()), DegreesText(s.maximum), QString::number(s.faults),
            QString::number(s.silent)};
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

} // namespace

QString CellText(const Cell& cell)
{
    switch (cell.kind) {
    case CellKind::NotRead: return tr("未读");
    case CellKind::Silent: return tr("无应答");
    case CellKind::Fault: return measure::ShownValueText(cell.raw);
    case CellKind::Value: break;
    }
    return measure::FormatHundredths(cell.hundredths());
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

ReportContent MakeReport(const CableMap& map, const Statistics& statistics, int marginHundredths)
{
    ReportContent content;
    content.title = tr("温度分布报告");
    content.facts << tr("模块地址：%1").arg(map.address())
                  << tr("时间：%1").arg(map.time.isValid() ? measure::ReadingTime(map.time) : tr("无读数"))
                  << tr("通道 %1 × 位置 %2").arg(map.channels()).arg(map.positions());
    if (map.damagedLines)
        content.facts << tr("记录中损坏的行（已跳过）：%1").arg(map.damagedLines);

    const QStringList figures{tr("最低"), tr("平均"), tr("最高"), tr("故障"), tr("无应答")};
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

    ReportTable alarmTable{tr("报警"), {tr("位置"), tr("状态"), tr("级别"), tr("数值"), tr("限值"), tr("起始")}, {}};
    for (const ActiveAlarm& alarm : map.alarms) {
        const alarms::Status& s = alarm.status;
        alarmTable.rows.push_back({PlaceText(alarm.key.channel, alarm.key.position), alarms::ShownStateText(s.state),
                                   SeverityText(s.severity), s.value ? DegreesText(*s.value * 100) : QString(),
                                   s.limit ? DegreesText(*s.limit * 100) : QString(),
                                   measure::ReadingTime(QDateTime::fromMSecsSinceEpoch(s.sinceMs))});
    }
    content.tables.push_back(alarmTable);

    // Every value, a column per cable and a row per layer with the layer's figures at its end.
    ReportTable values{tr("数值"), {tr("位置")}, {}};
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
