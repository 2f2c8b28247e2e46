#include "sensors/ComparisonTable.h"

#include "core/DelimitedText.h"

#include <QCoreApplication>
#include <algorithm>

namespace sensors {

namespace {

const char* const ColumnTitles[ComparisonTable::ColumnCount] = {
    QT_TRANSLATE_NOOP("ComparisonTable", "通道"), QT_TRANSLATE_NOOP("ComparisonTable", "位置"),
    QT_TRANSLATE_NOOP("ComparisonTable", "别名"), QT_TRANSLATE_NOOP("ComparisonTable", "预期"),
    QT_TRANSLATE_NOOP("ComparisonTable", "存储"), QT_TRANSLATE_NOOP("ComparisonTable", "发现"),
    QT_TRANSLATE_NOOP("ComparisonTable", "状态"),
};

} // namespace

QString ShownStateName(PositionState state)
{
    switch (state) {
    case PositionState::Ok: return QCoreApplication::translate("ComparisonTable", "正常");
    case PositionState::Missing: return QCoreApplication::translate("ComparisonTable", "缺失");
    case PositionState::New: return QCoreApplication::translate("ComparisonTable", "新增");
    case PositionState::Moved: return QCoreApplication::translate("ComparisonTable", "移位");
    case PositionState::ReadsNotStored: return QCoreApplication::translate("ComparisonTable", "有读数未存储");
    case PositionState::Duplicate: break;
    }
    return QCoreApplication::translate("ComparisonTable", "重复");
}

ComparisonTable::ComparisonTable(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void ComparisonTable::setComparisons(std::vector<ChannelComparison> comparisons, QHash<QString, Sensor> sensors)
{
    beginResetModel();
    m_comparisons = std::move(comparisons);
    m_sensors = std::move(sensors);
    m_starts.clear();
    int start = 0;
    for (const ChannelComparison& c : m_comparisons) {
        m_starts.push_back(start);
        start += int(c.rows.size());
    }
    m_starts.push_back(start);
    endResetModel();
}

std::optional<std::pair<int, PositionRow>> ComparisonTable::rowAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), row);
    const std::size_t c = std::size_t(after - m_starts.begin()) - 1;
    return std::pair{m_comparisons[c].channel, m_comparisons[c].rows[std::size_t(row - m_starts[c])]};
}

int ComparisonTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_starts.empty() ? 0 : m_starts.back();
}

int ComparisonTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ComparisonTable::data(const QModelIndex& index, int role) const
{
    if ((role != Qt::DisplayRole && role != StateRole) || !index.isValid())
        return {};
    const auto found = rowAt(index.row());
    if (!found)
        return {};
    const auto& [channel, row] = *found;
    if (role == StateRole)
        return int(row.state);
    switch (index.column()) {
    case ChannelColumn: return channel;
    case PositionColumn: return row.position;
    case AliasColumn: {
        const QString& serial = row.stored.isEmpty() ? row.expected : row.stored;
        return m_sensors.value(serial).alias;
    }
    case ExpectedColumn: return row.expected;
    case StoredColumn: return row.stored;
    case FoundColumn: return row.found;
    case StateColumn: return ShownStateName(row.state);
    default: return {};
    }
}

QVariant ComparisonTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    return QCoreApplication::translate("ComparisonTable", ColumnTitles[section]);
}

QByteArray ComparisonCsv(const std::vector<ChannelComparison>& comparisons)
{
    core::DelimitedWriter writer;
    writer.text("channel").text("position").text("expected").text("stored").text("found").text("state").endRecord();
    for (const ChannelComparison& c : comparisons)
        for (const PositionRow& r : c.rows)
            writer.number(c.channel).number(r.position).text(r.expected).text(r.stored).text(r.found)
                .text(StateName(r.state)).endRecord();
    return writer.data();
}

} // namespace sensors
