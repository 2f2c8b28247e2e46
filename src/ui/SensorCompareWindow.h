#pragma once
// The comparison of a channel's positions: expected, stored and found serial numbers side by side,
// each row coloured by its state, with the channel to compare chosen here, a filter that leaves only
// the positions that are not ok, the export and the replacement of a failed sensor.

#include <QWidget>
#include <optional>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace ui {

class SensorCompareWindow : public QWidget {
    Q_OBJECT
public:
    // `table` gives each row's state as an int under `stateRole`.
    SensorCompareWindow(QAbstractItemModel* table, int stateRole, QWidget* parent = nullptr);

    // The channel chosen, 1 to 10.
    int channel() const;
    void setChannel(int channel);
    // The row of `table` selected in the list (through the filter); nothing when none is.
    std::optional<int> selectedRow() const;
    // Selects the row of `table` (nothing when the filter hides it).
    void selectRow(int tableRow);

    QComboBox* cboCompareChannel = nullptr;
    QCheckBox* chkCompareDifferences = nullptr; // "只显示差异": rows whose state is not ok
    QLabel* lblCompareNote = nullptr; // which module and channel, and what differs
    QTableView* lstCompare = nullptr;
    QPushButton* cmdCompareAgain = nullptr;
    QPushButton* cmdCompareExport = nullptr;
    QPushButton* cmdReplace = nullptr;

private:
    QSortFilterProxyModel* m_shown = nullptr;
};

} // namespace ui
