#pragma once
// The three stacked status lamps (green, yellow, red): only the one brought to the front last is seen.

#include <QColor>
#include <QRect>

class QLabel;
class QWidget;

namespace ui {

QLabel* CreateStatusLamp(QWidget* parent, const QString& name, const QColor& color, const QRect& geometry);

// Brings the lamp to the front of its stack.
void BringToFront(QLabel* lamp);

// The lamp now seen, that is the last one brought to the front.
QLabel* FrontLamp(QWidget* lampHolder);

} // namespace ui
