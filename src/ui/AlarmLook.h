#pragma once
// How an alarm state looks in a value box: a fill behind the text, so that the red of a box awaiting
// its value and the fault words, both in the text, stay as they are. Critical levels are a deeper
// shade of their warning colour. The legend names every fill.

#include "alarms/Judge.h"

#include <QColor>
#include <QWidget>

namespace ui {

// Invalid for a normal sensor: the plain box.
QColor AlarmFill(alarms::State state, alarms::Severity severity);

// The fills in a row, each with its state's words.
class AlarmLegend : public QWidget {
    Q_OBJECT
public:
    explicit AlarmLegend(QWidget* parent = nullptr);
};

} // namespace ui
