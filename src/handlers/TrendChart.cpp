#include "handlers/TrendChart.h"

#include "core/DelimitedText.h"
#include "handlers/SensorNames.h"
#include "handlers/WindowContext.h"
#include "measure/ReadingCsv.h"
#include "report/ReportTables.h"
#include "ui/Dialogs.h"
#include "ui/TrendChartWindow.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace handlers {

namespace {

// New readings are drawn together: a cycle decodes its groups one after another.
constexpr int RedrawDelayMs = 250;
// The axes show at least the last minute while they follow the history.
constexpr qint64 EmptySpanMs = 60'000;

QString Hint()
{
    return QCoreApplication::translate("TrendChart", "单击数值框添加或移除传感器（最多 16 个）。拖框放大，右键缩小，滚轮缩放，"
                                                     "中键或 Shift+拖动平移，Home 复位。图下一栏标出未接线、未识别和可疑（85.00 上电值）的读数。"
                                                     "未选传感器时，图中是每个通道每次读数的最低（虚线）、平均（实线）和最高值（点线）。");
}

std::pair<double, double> ValueSpan(const std::vector<ui::TrendLine>& lines, qint64 fromMs, qint64 toMs)
{
    double low = INFINITY, high = -INFINITY;
    for (const ui::TrendLine& line : lines)
        for (const auto& segment : line.drawing.segments)
            for (const measure::TrendPoint& p : segment)
                if (p.ms >= fromMs && p.ms <= toMs) {
                    low = std::min(low, p.value);
                    high = std::max(high, p.value);
                }
    if (low > high)
        return {0, 1};
    const double margin = std::max((high - low) * 0.05, 0.1);
    return {low - margin, high + margin};
}

} // namespace

TrendChart::TrendChart(WindowContext& window, const SensorNames& names)
    : m_window(window)
{
    m_redraw.setSingleShot(true);
    m_redraw.setInterval(RedrawDelayMs);
    connect(&m_redraw, &QTimer::timeout, this, &TrendChart::Redraw);
    connect(window.view.cmdTrend, &QPushButton::clicked, this, &TrendChart::Open);
    connect(&names, &SensorNames::groupCorrected, this, &TrendChart::add);
    for (ui::ValueGroup* group : window.view.grid.FrameShow)
        group->installEventFilter(this);
}

void TrendChart::Open()
{
    if (!m_view) {
        // Made on first use: the chart's machinery costs start-up time that most sessions never need.
        m_view = new ui::TrendChartWindow(&m_window.view);
        m_view->lblTrendNote->setText(Hint());
        m_view->spnTrendHours->setValue(int(m_store.spanMs() / 3'600'000));
        connect(m_view->spnTrendHours, &QSpinBox::valueChanged, this, [this](int hours) { m_store.setSpanMs(hours * 3'600'000LL); });
        connect(m_view->cmdTrendReset, &QPushButton::clicked, this, &TrendChart::ResetView);
        connect(m_view->chartView, &ui::TrendChartView::resetRequested, this, &TrendChart::ResetView);
        connect(m_view->cmdTrendPng, &QPushButton::clicked, this, &TrendChart::ExportPng);
        connect(m_view->cmdTrendCsv, &QPushButton::clicked, this, &TrendChart::ExportCsv);
        connect(m_view, &ui::TrendChartWindow::viewChanged, this, [this] {
            m_follow = false;
            m_redraw.start();
        });
    }
    m_view->show();
    m_view->raise();
    m_view->activateWindow();
    Redraw();
}

bool TrendChart::isShown() const
{
    return m_view && m_view->isVisible();
}

bool TrendChart::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease || !isShown())
        return false;
    const auto* click = static_cast<QMouseEvent*>(event);
    auto* group = static_cast<ui::ValueGroup*>(watched);
    const int r = group->boxAt(click->position().toPoint());
    if (click->button() == Qt::LeftButton && r >= 0)
        Toggle({group->groupNumber(), r + 1});
    return false;
}

bool TrendChart::Toggle(measure::SensorKey sensor)
{
    if (!m_store.remove(sensor) && !m_store.add(sensor)) {
        if (m_view)
            m_view->lblTrendNote->setText(tr("图中已有 16 个传感器：先单击其中一个的数值框把它移除，再添加“%1”。")
                                              .arg(report::PlaceText(sensor.group, sensor.position)));
        return false;
    }
    if (m_view)
        m_view->lblTrendNote->setText(Hint());
    Redraw();
    return true;
}

void TrendChart::Show(measure::SensorKey sensor)
{
    Open();
    if (!m_store.contains(sensor))
        Toggle(sensor);
}

void TrendChart::add(int address, int group, const std::vector<std::uint16_t>& raw, const std::vector<int>& offsets)
{
    const qint64 ms = m_clock().toMSecsSinceEpoch();
    // The store first: it tells which values are suspect.
    const bool charted = m_store.append(ms, address, group, raw, offsets) || m_store.series().empty();
    addChannelFigures(ms, address, group, raw, offsets);
    if (charted && isShown() && !m_redraw.isActive())
        m_redraw.start();
}

void TrendChart::addChannelFigures(qint64 ms, int address, int group, const std::vector<std::uint16_t>& raw,
                                   const std::vector<int>& offsets)
{
    const std::span<const std::uint8_t> suspect = m_store.suspect(group);
    const auto found = measure::FiguresOf(raw, offsets, suspect);
    ChannelHistory& history = m_channelFigures[group];
    const auto keep = [&](measure::TrendHistory& line, const measure::TrendSample& sample) {
        line.push_back(sample);
        while (line.front().ms < ms - m_store.spanMs())
            line.pop_front();
    };
    if (std::find(suspect.begin(), suspect.end(), 1) != suspect.end())
        keep(history.suspect, {ms, std::uint16_t(measure::PowerOnValue), std::uint8_t(address), 0, true});
    if (!found)
        return;
    // Kept as the figures themselves, with no offset of their own.
    const int figures[3] = {found->minimum, found->mean, found->maximum};
    for (std::size_t k = 0; k < 3; ++k)
        keep(history.figures[k], {ms, std::uint16_t(qint16(figures[k])), std::uint8_t(address)});
}

std::vector<ui::TrendLine> TrendChart::channelLines(qint64 fromMs, qint64 toMs, int buckets) const
{
    // One legend entry a channel, on its mean; the channel's suspect readings are marked with it.
    std::vector<ui::TrendLine> lines;
    for (const auto& [channel, history] : m_channelFigures)
        for (std::size_t k = 0; k < 3; ++k) {
            measure::TrendDrawing drawing = measure::Decimate(history.figures[k], fromMs, toMs, buckets);
            if (k == 1)
                drawing.marks = measure::Decimate(history.suspect, fromMs, toMs, buckets).marks;
            lines.push_back({QStringLiteral("channel %1 %2").arg(channel).arg(k), k == 1 ? report::CableText(channel) : QString(), {},
                             std::move(drawing), ui::TrendChartWindow::paletteColour(channel - 1), ui::TrendStyleKey::Styles[k]});
        }
    return lines;
}

QString TrendChart::figuresOf(const measure::TrendSeries& series) const
{
    const measure::TrendStatistics& s = series.statistics;
    QString text;
    if (s.values)
        text += tr("  最小 %1  最大 %2  平均 %3")
                    .arg(measure::FormatHundredths(s.minimum), measure::FormatHundredths(s.maximum),
                         measure::FormatHundredths(int(std::lround(s.mean()))));
    else
        text += tr("  无数值");
    if (s.faults)
        text += tr("  故障 %n 次", nullptr, int(s.faults));
    if (s.suspect)
        text += tr("  可疑 %n 次", nullptr, int(s.suspect));
    return text.trimmed();
}

void TrendChart::Redraw()
{
    m_redraw.stop();
    if (!isShown())
        return;
    // No sensor charted: the channels' figures, until the first click.
    const bool channels = m_store.series().empty();
    auto [from, to] = m_follow ? m_store.timeRange() : m_view->timeRange();
    if (channels && m_follow) {
        from = std::numeric_limits<qint64>::max();
        to = std::numeric_limits<qint64>::min();
        for (const auto& [channel, history] : m_channelFigures)
            for (const measure::TrendHistory* line : {&history.figures[0], &history.suspect})
                if (!line->empty()) {
                    from = std::min(from, line->front().ms);
                    to = std::max(to, line->back().ms);
                }
    }
    if (from > to)
        from = to = m_clock().toMSecsSinceEpoch();
    if (m_follow)
        from = std::min(from, to - EmptySpanMs);
    // Two points a slice at most, one slice for every four pixels: each slice's extremes are drawn, and
    // the chart's cost grows with its points (a day of 16 sensors redraws in about 15 ms so).
    const int buckets = std::max(m_view->plotWidth() / 4, 100);
    std::vector<ui::TrendLine> lines = channels ? channelLines(from, to, buckets) : std::vector<ui::TrendLine>{};
    for (const measure::TrendSeries& series : m_store.series())
        lines.push_back({QStringLiteral("sensor %1 %2").arg(series.sensor.group).arg(series.sensor.position),
                         report::PlaceText(series.sensor.group, series.sensor.position), figuresOf(series),
                         measure::Decimate(series.samples, from, to, buckets)});
    // Suspect values are not on the lines: they take no part in the axis.
    const auto [low, high] = m_follow ? ValueSpan(lines, from, to) : m_view->valueRange();
    m_view->styleKey->setVisible(channels && !m_channelFigures.empty());
    m_view->draw(lines, from, to, low, high);
}

void TrendChart::ResetView()
{
    m_follow = true;
    Redraw();
}

void TrendChart::ExportPng()
{
    ui::FileDialogRequest request;
    request.title = tr("导出图片");
    request.filter = tr("PNG 图片 (*.png)|*.png");
    request.initialFolder = m_window.appFolder;
    const auto chosen = m_window.dialogs.saveFile(request);
    if (!chosen)
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    m_view->picture().save(&buffer, "PNG");
    QString error;
    if (!core::WriteWholeFile(*chosen, png, &error))
        ui::ShowAppMessage(m_window.dialogs, tr("图片无法保存到 %1：\n%2").arg(QDir::toNativeSeparators(*chosen), error));
}

void TrendChart::ExportCsv()
{
    ui::FileDialogRequest request;
    request.title = tr("导出数据");
    request.filter = tr("CSV 文件 (*.csv)|*.csv");
    request.initialFolder = m_window.appFolder;
    const auto chosen = m_window.dialogs.saveFile(request);
    if (!chosen)
        return;

    // What the axes show, in the log's form, in the order the readings were taken; with the
    // corrected value beside the raw one, as the log has it, where a sensor has an offset.
    const auto [from, to] = m_view->timeRange();
    struct Row {
        measure::Reading reading;
        const measure::TrendSample* sample;
    };
    std::vector<Row> rows;
    bool offsets = false;
    for (const measure::TrendSeries& series : m_store.series())
        for (const measure::TrendSample& s : series.samples)
            if (s.ms >= from && s.ms <= to) {
                rows.push_back({{s.address, series.sensor.group, series.sensor.position, s.raw}, &s});
                offsets = offsets || s.offset != 0;
            }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.sample->ms < b.sample->ms; });
    core::DelimitedWriter writer;
    measure::WriteReadingHeader(writer, offsets ? QStringList{QStringLiteral("corrected")} : QStringList{});
    qint64 stampMs = -1;
    QString stamp;
    for (const Row& row : rows) {
        if (row.sample->ms != stampMs) {
            stampMs = row.sample->ms;
            stamp = measure::ReadingTime(QDateTime::fromMSecsSinceEpoch(stampMs));
        }
        const auto corrected = measure::CorrectedHundredths(row.sample->raw, row.sample->offset);
        measure::WriteReading(writer, stamp, row.reading,
                              !offsets ? QStringList{}
                              : corrected && row.sample->offset ? QStringList{measure::FormatHundredths(*corrected)}
                                                                : QStringList{QString()});
    }
    QString error;
    if (!core::WriteWholeFile(*chosen, writer.data(), &error))
        ui::ShowAppMessage(m_window.dialogs, tr("数据无法保存到 %1：\n%2").arg(QDir::toNativeSeparators(*chosen), error));
}

} // namespace handlers
