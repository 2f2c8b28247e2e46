#pragma once
// The value grid's design sizes and the room its texts need, which the layout (where the boxes and
// labels stand), the painting and the screen readers' view of the boxes share.

#include <QString>

namespace ui {
namespace grid {

// Design sizes and places, in twips.
inline constexpr double BoxWidth = 735;
inline constexpr double BoxHeight = 270;
inline constexpr double LabelWidth = 300;
inline constexpr double BoxLeft = 420;
inline constexpr double LabelLeft = 120;
inline constexpr int RowsPerColumn = 20;

// Room around texts, in pixels.
inline constexpr int BoxTextIndent = 3; // from a box's left edge to its text
inline constexpr int LabelTextRoom = 2; // from a label's text to its box
inline constexpr int FrameLine = 1;     // the group frame's line, which nothing may cover
inline constexpr int ColumnSpacing = 8; // from a box to the next column's label, and after the last column

// The row label of element r (from 0): "1#", "2#" ...
QString LabelText(int r);

} // namespace grid
} // namespace ui
