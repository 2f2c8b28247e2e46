#pragma once
// The alarm list as a table: the active alarms first, then the history, each newest first. Texts are
// made only for the rows on screen, so a long history opens as fast as a short one. QtCore only.

#include "alarms/AlarmList.h"

#include <QAbstractTableModel>

namespace alarms {

class AlarmTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn, AddressColumn, ChannelColumn, PositionColumn, FromColumn, ToColumn, ValueColumn,
                  LimitColumn, AcknowledgedColumn, ColumnCount };

    explicit AlarmTable(const AlarmList& list, QObject* parent = nullptr);

    // Shows the list as it is now.
    void refresh();
    // The active alarm of a row; null for a row of the history.
    const ActiveAlarm* activeAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const Event& eventAt(int row) const;

    const AlarmList& m_list;
};

// A temperature as the window and the files show it: two decimals; empty for none.
QString DegreesText(const std::optional<double>& value);

} // namespace alarms
