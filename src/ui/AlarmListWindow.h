#pragma once
// The alarm list window: the active alarms and, apart under their own heading, the history of every
// change of state, both from the tables the handler gives it and coloured as the legend says; the
// acknowledgement buttons, the bound of the history, the way to the limits dialog and a line that
// says whether the alarms are on.

#include <QWidget>

class QAbstractItemModel;
class QLabel;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTableView;

namespace ui {

class AlarmListWindow : public QWidget {
    Q_OBJECT
public:
    // Both tables are alarms::AlarmTable: the active alarms and the history.
    AlarmListWindow(QAbstractItemModel* active, QAbstractItemModel* history, QWidget* parent = nullptr);

    QLabel* lblAlarmNote = nullptr; // whether the alarms are on, and why not
    QLabel* lblActiveAlarms = nullptr;  // heading of the active alarms, with their counts
    QTableView* tblAlarms = nullptr;    // the active alarms
    QLabel* lblAlarmHistory = nullptr;  // heading of the history
    QTableView* tblAlarmHistory = nullptr;
    QSplitter* splAlarms = nullptr;
    QPushButton* cmdAckAlarm = nullptr;
    QPushButton* cmdAckAllAlarms = nullptr;
    QPushButton* cmdAlarmLimits = nullptr;
    QSpinBox* spnAlarmHistory = nullptr; // events the history keeps
};

} // namespace ui
