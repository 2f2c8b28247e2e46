#pragma once
// The three stacked status lamps (green, yellow, red): only the one brought to the front last is seen.
// Each lamp's tooltip is the legend of all three, so that whichever shows says what it and the others mean.

#include <QColor>
#include <QRect>

class QLabel;
class QWidget;

namespace ui {

enum class Lamp { Connected, Sending, NotConnected };

// imgConnected, ImgYellow or imgNotConnected.
QLabel* CreateStatusLamp(QWidget* parent, Lamp lamp, const QRect& geometry);

// What the lamps' colours mean, one line each, under the lamps' caption.
QString LampLegend();

// Brings the lamp to the front of its stack.
void BringToFront(QLabel* lamp);

// The lamp now seen, that is the last one brought to the front.
QLabel* FrontLamp(QWidget* lampHolder);

} // namespace ui
