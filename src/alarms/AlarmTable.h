#pragma once
// The alarm list as two tables: the active alarms, with their acknowledgement, and the history of
// every change of state; each newest first. An alarm still active stands in both, once as the alarm
// and once as the change that raised it. Texts are made only for the rows on screen, so a long history
// opens as fast as a short one. QtCore only: the window colours the rows from StateRole and SeverityRole.

#include "alarms/AlarmList.h"

#include <QAbstractTableModel>

namespace alarms {

class AlarmTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Part { Active, History };
    // The history has every column but the last.
    enum Column { TimeColumn, AddressColumn, ChannelColumn, PositionColumn, FromColumn, ToColumn, SeverityColumn,
                  ValueColumn, LimitColumn, AcknowledgedColumn, ColumnCount };
    enum Role { StateRole = Qt::UserRole, SeverityRole }; // the new state and its severity, as int

    AlarmTable(const AlarmList& list, Part part, QObject* parent = nullptr);

    // Shows the list as it is now.
    void refresh();
    // The active alarm of a row; null for a row of the history.
    const ActiveAlarm* activeAt(int row) const;
    Part part() const { return m_part; }

    // The texts a column can show at their widest, in the language of the interface, so that a window
    // can fit the column without measuring every row.
    static QStringList WidestTexts(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const Event& eventAt(int row) const;

    const AlarmList& m_list;
    Part m_part;
};

// A temperature as the window and the files show it: two decimals; empty for none.
QString DegreesText(const std::optional<double>& value);
// As the window shows a severity ("严重" / "critical", "警告" / "warning"); empty for none.
QString ShownSeverityText(Severity severity);

} // namespace alarms
