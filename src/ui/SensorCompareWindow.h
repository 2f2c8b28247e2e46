#pragma once
// The comparison of a channel's positions: expected, stored and found serial numbers side by side,
// each row coloured by its state, with the export and the replacement of a failed sensor.

#include <QWidget>

class QAbstractItemModel;
class QLabel;
class QPushButton;
class QTableView;

namespace ui {

class SensorCompareWindow : public QWidget {
    Q_OBJECT
public:
    // `table` gives each row's state as an int under `stateRole`.
    SensorCompareWindow(QAbstractItemModel* table, int stateRole, QWidget* parent = nullptr);

    QLabel* lblCompareNote = nullptr; // which module and channel, and what differs
    QTableView* lstCompare = nullptr;
    QPushButton* cmdCompareAgain = nullptr;
    QPushButton* cmdCompareExport = nullptr;
    QPushButton* cmdReplace = nullptr;
};

} // namespace ui
