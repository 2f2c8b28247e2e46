#include "paint/MapPainter.h"

#include "report/ReportTables.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace paint {

namespace {

// Dark blue through magenta and orange to light yellow: each stop lighter than the one before.
struct Stop {
    double at;
    QColor colour;
};
const std::array<Stop, 5> Ramp{{{0.0, QColor(13, 8, 135)},
                                {0.25, QColor(126, 3, 168)},
                                {0.5, QColor(204, 71, 120)},
                                {0.75, QColor(248, 149, 64)},
                                {1.0, QColor(240, 249, 33)}}};

const QColor FaultGrey(200, 200, 200);
const QColor HatchGrey(90, 90, 90);
constexpr double Gap = 4;
constexpr double BarWidth = 12;

QString tr(const char* text)
{
    return QCoreApplication::translate("paint", text);
}

// Labels of every n-th position, n from 1, 2, 5, 10, 20 ... so that they do not overlap.
int LabelStep(double cellHeight, double textHeight)
{
    for (int step : {1, 2, 5, 10, 20, 40, 80, 160})
        if (step * cellHeight >= textHeight)
            return step;
    return 160;
}

// Qt's raster engine hands a fill of many rows to its thread pool, whose waking costs more processor
// time than the fill: tall areas are filled in bands short enough to stay on this thread.
constexpr double Band = 48;

void FillInBands(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    for (double top = rect.top(); top < rect.bottom(); top += Band)
        painter.fillRect(QRectF(rect.left(), top, rect.width(), std::min(Band, rect.bottom() - top)), colour);
}

// Grey, hatched one way for a fault word and crossed for silence. A document keeps the pattern as
// such; on pixels a tile of it is copied, many times faster than a pattern brush.
void Hatch(QPainter& painter, const QRectF& rect, bool cross)
{
    const Qt::BrushStyle style = cross ? Qt::DiagCrossPattern : Qt::BDiagPattern;
    if (painter.paintEngine()->type() != QPaintEngine::Raster) {
        painter.fillRect(rect, FaultGrey);
        painter.fillRect(rect, QBrush(HatchGrey, style));
        return;
    }
    static std::map<Qt::BrushStyle, QPixmap> tiles;
    QPixmap& tile = tiles[style];
    if (tile.isNull()) {
        tile = QPixmap(64, 64);
        QPainter tilePainter(&tile);
        tilePainter.fillRect(tile.rect(), FaultGrey);
        tilePainter.fillRect(tile.rect(), QBrush(HatchGrey, style));
    }
    for (double top = rect.top(); top < rect.bottom(); top += Band)
        painter.drawTiledPixmap(QRectF(rect.left(), top, rect.width(), std::min(Band, rect.bottom() - top)), tile,
                                QPointF(0, std::fmod(top - rect.top(), tile.height())));
}

// A rectangle whose edges fall on the device's pixels: the raster engine fills those fast, and
// neighbouring cells neither overlap nor leave a seam.
QRectF OnPixels(const QPainter& painter, const QRectF& rect)
{
    const QTransform& toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale)
        return rect;
    const QRectF device = toDevice.mapRect(rect);
    const QRectF snapped(QPointF(std::round(device.left()), std::round(device.top())),
                         QPointF(std::round(device.right()), std::round(device.bottom())));
    return toDevice.inverted().mapRect(snapped);
}

void FillCell(QPainter& painter, QRectF rect, const report::Cell& cell, const report::Scale& scale)
{
    rect = OnPixels(painter, rect);
    switch (cell.kind) {
    case report::CellKind::NotRead: return;
    case report::CellKind::Value:
        if (cell.plausible()) {
            painter.fillRect(rect, ScaleColour(report::ScalePosition(scale, cell.hundredths())));
            return;
        }
        [[fallthrough]]; // a suspect value is off the scale, as a fault word is
    case report::CellKind::Fault:
    case report::CellKind::Silent:
        Hatch(painter, rect, cell.kind == report::CellKind::Silent);
        return;
    }
}

// Filled alike: the same kind, and for values on the scale the same value.
bool LooksAlike(const report::Cell& a, const report::Cell& b)
{
    return a.kind == b.kind && a.plausible() == b.plausible() && (!a.plausible() || a.hundredths() == b.hundredths());
}

double OutlineWidth(alarms::Severity severity)
{
    return severity == alarms::Severity::Critical ? 2 : 1;
}

// An alarm's mark, dark on a light fill and light on a dark one, so that it shows at both ends of the scale.
QColor MarkColour(const report::Cell& cell, const report::Scale& scale)
{
    const QColor fill = cell.plausible() ? ScaleColour(report::ScalePosition(scale, cell.hundredths())) : FaultGrey;
    return qGray(fill.rgb()) >= 128 ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

// A bracket about the rect: its sides whole, top and bottom only at the corners, so that even a cell a
// few pixels high keeps its fill visible across the middle. Twice as thick for a critical level.
void Mark(QPainter& painter, QRectF rect, alarms::Severity severity, const QColor& colour)
{
    rect = OnPixels(painter, rect);
    const double side = std::min(OutlineWidth(severity), rect.width() / 4);
    const double edge = std::min(side, rect.height() / 4);
    const double tick = rect.width() / 4;
    for (const QRectF& part : {QRectF(rect.left(), rect.top(), side, rect.height()),
                               QRectF(rect.right() - side, rect.top(), side, rect.height()),
                               QRectF(rect.left(), rect.top(), tick, edge), QRectF(rect.right() - tick, rect.top(), tick, edge),
                               QRectF(rect.left(), rect.bottom() - edge, tick, edge),
                               QRectF(rect.right() - tick, rect.bottom() - edge, tick, edge)})
        FillInBands(painter, part, colour);
}

struct Swatch {
    const char* text;
    report::CellKind kind;
    alarms::Severity marked; // None: framed thinly, as a sample of its fill
};
constexpr std::array<Swatch, 5> Swatches{{{QT_TRANSLATE_NOOP("paint", "故障或可疑值"), report::CellKind::Fault, alarms::Severity::None},
                                          {QT_TRANSLATE_NOOP("paint", "无应答"), report::CellKind::Silent, alarms::Severity::None},
                                          {QT_TRANSLATE_NOOP("paint", "未读"), report::CellKind::NotRead, alarms::Severity::None},
                                          {QT_TRANSLATE_NOOP("paint", "报警"), report::CellKind::NotRead, alarms::Severity::Warning},
                                          {QT_TRANSLATE_NOOP("paint", "严重报警"), report::CellKind::NotRead, alarms::Severity::Critical}}};

// The scale's unit, above the colour bar, as the language writes it.
const char* const Unit = QT_TRANSLATE_NOOP("paint", "℃");

} // namespace

QColor ScaleColour(double position)
{
    position = std::clamp(position, 0.0, 1.0);
    for (std::size_t i = 1; i < Ramp.size(); ++i) {
        if (position > Ramp[i].at)
            continue;
        const Stop& a = Ramp[i - 1];
        const Stop& b = Ramp[i];
        const double t = (position - a.at) / (b.at - a.at);
        const auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
        return QColor(mix(a.colour.red(), b.colour.red()), mix(a.colour.green(), b.colour.green()),
                      mix(a.colour.blue(), b.colour.blue()));
    }
    return Ramp.back().colour;
}

MapGeometry::MapGeometry(const QRectF& area, int channels, int positions, const QFont& font, QSizeF maxCell)
    : m_channels(std::max(channels, 1))
    , m_positions(std::max(positions, 1))
    , m_font(font)
{
    const QFontMetricsF metrics(font);
    const double labels = metrics.horizontalAdvance(QStringLiteral("160")) + Gap;
    double legendText = metrics.horizontalAdvance(QStringLiteral("-100.00"));
    for (const Swatch& swatch : Swatches)
        legendText = std::max(legendText, metrics.horizontalAdvance(tr(swatch.text)) + BarWidth + Gap);
    m_legendWidth = 2 * Gap + BarWidth + Gap + legendText;
    const double top = metrics.height() + 2;
    const double width = std::clamp((area.width() - labels - m_legendWidth) / m_channels, 1.0, maxCell.width());
    const double height = std::clamp((area.height() - top) / m_positions, 0.5, maxCell.height());
    m_cell = {width, height};
    m_cells = QRectF(area.left() + labels, area.top() + top, width * m_channels, height * m_positions);
    const double barHeight = std::min(m_cells.height(), std::max(8 * metrics.height(), m_cells.height() / 2));
    m_bar = QRectF(m_cells.right() + 2 * Gap, m_cells.top(), BarWidth, barHeight);
    m_legendBottom = m_bar.bottom() + metrics.height() + Swatches.size() * (metrics.height() + 2);
}

QRectF MapGeometry::bounds() const
{
    const QFontMetricsF metrics(m_font);
    return QRectF(QPointF(m_cells.left() - metrics.horizontalAdvance(QStringLiteral("160")) - Gap, m_cells.top() - metrics.height() - 2),
                  QPointF(m_cells.right() + m_legendWidth, std::max(m_cells.bottom(), m_legendBottom)));
}

QRectF MapGeometry::cellRect(int channel, int position) const
{
    return QRectF(m_cells.left() + (channel - 1) * m_cell.width(), m_cells.top() + (position - 1) * m_cell.height(),
                  m_cell.width(), m_cell.height());
}

std::optional<std::pair<int, int>> MapGeometry::cellAt(const QPointF& point) const
{
    if (!m_cells.contains(point))
        return std::nullopt;
    const int channel = std::min(int((point.x() - m_cells.left()) / m_cell.width()) + 1, m_channels);
    const int position = std::min(int((point.y() - m_cells.top()) / m_cell.height()) + 1, m_positions);
    return std::pair{channel, position};
}

void PaintBackground(QPainter& painter, const QRectF& area)
{
    FillInBands(painter, area, Qt::white);
}

void PaintMap(QPainter& painter, const MapGeometry& g, const report::CableMap& map, const report::Scale& scale)
{
    painter.save();
    painter.setFont(g.m_font);
    const QFontMetricsF metrics(g.m_font);
    const QColor text(0, 0, 0);

    // Cables' numbers above, positions at the left, the frame about every cell.
    painter.setPen(text);
    for (int c = 1; c <= g.m_channels; ++c) {
        const QRectF cell = g.cellRect(c, 1);
        painter.drawText(QRectF(cell.left(), g.m_cells.top() - metrics.height() - 2, cell.width(), metrics.height()),
                         Qt::AlignHCenter | Qt::AlignBottom, QString::number(c));
    }
    const int step = LabelStep(g.m_cell.height(), metrics.height());
    for (int p = 1; p <= g.m_positions; p = p == 1 && step > 1 ? step : p + step) {
        const QRectF cell = g.cellRect(1, p);
        painter.drawText(QRectF(g.m_cells.left() - 60 - Gap, cell.center().y() - metrics.height() / 2, 60, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(p));
    }

    // Down each cable, cells that look alike are filled as one: a cable of faults is one hatched
    // rectangle, not 160 of them.
    for (int c = 1; c <= g.m_channels; ++c) {
        int runStart = 1;
        for (int p = 1; p <= g.m_positions; ++p) {
            const report::Cell* cell = map.cell(c, p);
            const report::Cell* next = p < g.m_positions ? map.cell(c, p + 1) : nullptr;
            if (cell && next && LooksAlike(*cell, *next))
                continue;
            if (cell)
                FillCell(painter, g.cellRect(c, runStart).united(g.cellRect(c, p)), *cell, scale);
            runStart = p + 1;
        }
    }
    // Every alarm is marked, a fault's as a value's; a run of cells down a cable in one severity, and
    // with a mark of one colour, as one.
    for (int c = 1; c <= g.m_channels; ++c) {
        int runStart = 1;
        for (int p = 1; p <= g.m_positions; ++p) {
            const report::Cell* cell = map.cell(c, p);
            const bool marked = cell && cell->kind != report::CellKind::NotRead && cell->state != alarms::State::Normal;
            if (!marked) {
                runStart = p + 1;
                continue;
            }
            const report::Cell* next = p < g.m_positions ? map.cell(c, p + 1) : nullptr;
            const QColor colour = MarkColour(*cell, scale);
            if (next && next->kind != report::CellKind::NotRead && next->state != alarms::State::Normal
                && next->severity == cell->severity && MarkColour(*next, scale) == colour)
                continue;
            Mark(painter, g.cellRect(c, runStart).united(g.cellRect(c, p)), cell->severity, colour);
            runStart = p + 1;
        }
    }
    painter.setPen(QPen(QColor(120, 120, 120), 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(g.m_cells);

    // The legend: the scale from its high end at the top, then what grey, hatched and outlined mean.
    QLinearGradient ramp(g.m_bar.bottomLeft(), g.m_bar.topLeft());
    for (const Stop& stop : Ramp)
        ramp.setColorAt(stop.at, stop.colour);
    painter.fillRect(g.m_bar, ramp);
    painter.setPen(QPen(text, 0));
    painter.drawRect(g.m_bar);
    const double textLeft = g.m_bar.right() + Gap;
    const auto label = [&](double y, const QString& s) {
        painter.drawText(QRectF(textLeft, y - metrics.height() / 2, g.m_legendWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, s);
    };
    painter.drawText(QRectF(g.m_bar.left(), g.m_cells.top() - metrics.height() - 2, g.m_legendWidth, metrics.height()),
                     Qt::AlignLeft | Qt::AlignBottom, tr(Unit));
    label(g.m_bar.top() + metrics.height() / 2, report::DegreesText(scale.high));
    label(g.m_bar.center().y(), report::DegreesText((scale.low + scale.high) / 2.0));
    label(g.m_bar.bottom() - metrics.height() / 2, report::DegreesText(scale.low));
    double y = g.m_bar.bottom() + metrics.height();
    for (const Swatch& swatch : Swatches) {
        const QRectF box(g.m_bar.left(), y, BarWidth, metrics.height() - 2);
        report::Cell sample;
        sample.kind = swatch.kind;
        FillCell(painter, box, sample, scale);
        if (swatch.marked != alarms::Severity::None) {
            Mark(painter, box, swatch.marked, MarkColour(sample, scale));
        } else {
            painter.setPen(QPen(QColor(120, 120, 120), 0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
        }
        painter.setPen(text);
        label(box.center().y(), tr(swatch.text));
        y += metrics.height() + 2;
    }
    painter.restore();
}

} // namespace paint
