#pragma once
// The cable map as drawn in the window and in the report: a column per cable, a cell per position from
// position 1 at the top, coloured on the temperature scale; fault words and silent sensors grey and
// hatched, positions not read left blank, every alarm state bracketed (its fill still showing), and the
// legend with the scale's unit at the right. The colours grow lighter from the scale's low end to its
// high end, so that a grey print keeps the order.

#include "report/CableMap.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <optional>
#include <utility>

class QPainter;

namespace paint {

// The colour of a place on the scale, 0 (low) to 1 (high).
QColor ScaleColour(double position);

class MapGeometry {
public:
    // The map's parts within `area`, for a font; cells at most `maxCell` wide and high.
    MapGeometry(const QRectF& area, int channels, int positions, const QFont& font, QSizeF maxCell = {48, 16});

    QRectF bounds() const;                          // what is painted
    QRectF cellRect(int channel, int position) const;
    // Channel and position of the cell under a point, if any.
    std::optional<std::pair<int, int>> cellAt(const QPointF& point) const;

private:
    int m_channels;
    int m_positions;
    QRectF m_cells;
    QRectF m_bar;
    QSizeF m_cell;
    double m_legendWidth = 0;
    double m_legendBottom = 0;
    QFont m_font;
    friend void PaintMap(QPainter&, const MapGeometry&, const report::CableMap&, const report::Scale&);
};

void PaintMap(QPainter& painter, const MapGeometry& geometry, const report::CableMap& map, const report::Scale& scale);
// The map's background, white, as the map is printed.
void PaintBackground(QPainter& painter, const QRectF& area);

} // namespace paint
