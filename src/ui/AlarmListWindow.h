#pragma once
// The alarm list window: the table of active alarms and history that the handler gives it, the
// acknowledgement buttons, the bound of the history, the way to the limits dialog and a line that
// says whether the alarms are on.

#include <QWidget>

class QAbstractItemModel;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

namespace ui {

class AlarmListWindow : public QWidget {
    Q_OBJECT
public:
    explicit AlarmListWindow(QAbstractItemModel* table, QWidget* parent = nullptr);

    QLabel* lblAlarmNote = nullptr; // whether the alarms are on, and why not
    QTableView* tblAlarms = nullptr;
    QPushButton* cmdAckAlarm = nullptr;
    QPushButton* cmdAckAllAlarms = nullptr;
    QPushButton* cmdAlarmLimits = nullptr;
    QSpinBox* spnAlarmHistory = nullptr; // events the history keeps
};

} // namespace ui
