#pragma once
// Compared channels as a table: channel, position, alias, expected, stored, found and state, one row
// per position. Texts are made only for the rows on screen; the state of a row is its
// StateRole, from which the view takes its colour. QtCore only.

#include "sensors/Comparison.h"
#include "sensors/SensorsFile.h"

#include <QAbstractTableModel>
#include <QByteArray>

namespace sensors {

struct ChannelComparison {
    int channel = 0;
    std::vector<PositionRow> rows;
};

class ComparisonTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ChannelColumn, PositionColumn, AliasColumn, ExpectedColumn, StoredColumn, FoundColumn,
                  StateColumn, ColumnCount };
    // The PositionState of a row, as an int.
    static constexpr int StateRole = Qt::UserRole + 1;

    explicit ComparisonTable(QObject* parent = nullptr);

    void setComparisons(std::vector<ChannelComparison> comparisons, QHash<QString, Sensor> sensors);
    const std::vector<ChannelComparison>& comparisons() const { return m_comparisons; }
    // The channel and row of a table row; nothing outside the table.
    std::optional<std::pair<int, PositionRow>> rowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<ChannelComparison> m_comparisons;
    // Where each channel's rows begin, and the total after the last.
    std::vector<int> m_starts;
    QHash<QString, Sensor> m_sensors;
};

// The state as the window shows it, in the language of the interface.
QString ShownStateName(PositionState state);

// "channel","position","expected","stored","found","state": the companion's CSV and the window's export.
QByteArray ComparisonCsv(const std::vector<ChannelComparison>& comparisons);

} // namespace sensors
