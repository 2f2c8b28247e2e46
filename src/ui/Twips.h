#pragma once
// Positions and sizes are kept in twips, 1440 to the inch: 15 twips make a pixel at 96 DPI,
// and the window grows with a screen set to a larger text scale.

#include <QRect>
#include <QRectF>

namespace ui {

namespace twips {

// Pixels per twip for this screen; set once when the first window is laid out.
double scale();
void setScaleFromScreen();

inline int px(double t) { return static_cast<int>(t * scale() + 0.5); }
inline QRect toPixels(const QRectF& r) { return QRect(px(r.left()), px(r.top()), px(r.width()), px(r.height())); }

} // namespace twips

} // namespace ui
