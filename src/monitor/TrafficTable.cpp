#include "monitor/TrafficTable.h"

#include "monitor/FrameText.h"

#include <QCoreApplication>
#include <algorithm>

namespace monitor {

namespace {

constexpr std::size_t ShownBytes = 24;
constexpr std::size_t DropBatchDivisor = 50; // rows of dropped frames go once they are 2 % of the ring

} // namespace

TrafficTable::TrafficTable(const FrameRing& ring, QObject* parent)
    : QAbstractTableModel(parent)
    , m_ring(ring)
{
    refresh();
}

bool TrafficTable::passes(std::size_t index) const
{
    if (!m_filter.direction && !m_filter.command)
        return true;
    const Frame frame = m_ring.at(index);
    return (!m_filter.direction || frame.direction == *m_filter.direction)
        && (!m_filter.command || CommandOf(frame) == *m_filter.command);
}

void TrafficTable::setFilter(const Filter& filter)
{
    beginResetModel();
    m_filter = filter;
    m_rows.clear();
    m_seen = 0;
    endResetModel();
    refresh();
}

void TrafficTable::refresh()
{
    // A cleared ring starts again below numbers already shown.
    if (!m_rows.empty() && (m_ring.empty() || m_rows.back() >= m_ring.firstNumber() + m_ring.size())) {
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }
    if (m_ring.empty()) {
        m_seen = 0;
        return;
    }
    const std::uint64_t first = m_ring.firstNumber();
    // Rows whose frames the full ring has dropped go in batches, blank until then: removing rows
    // repaints the whole table and moves what a user scrolled up is reading, too much to do each
    // time the table follows the bus.
    const auto kept = std::ranges::lower_bound(m_rows, first);
    const auto dropped = std::size_t(kept - m_rows.begin());
    if (dropped > 0 && (dropped >= std::max<std::size_t>(m_ring.capacity() / DropBatchDivisor, 1) || kept == m_rows.end())) {
        beginRemoveRows({}, 0, int(dropped) - 1);
        m_rows.erase(m_rows.begin(), kept);
        endRemoveRows();
    }
    std::vector<std::uint64_t> added;
    const std::uint64_t end = first + m_ring.size();
    if (m_seen >= end)
        m_seen = 0;
    for (std::uint64_t number = std::max(m_seen + 1, first); number < end; ++number)
        if (passes(std::size_t(number - first)))
            added.push_back(number);
    m_seen = end - 1;
    if (added.empty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + added.size()) - 1);
    m_rows.insert(m_rows.end(), added.begin(), added.end());
    endInsertRows();
}

std::optional<Frame> TrafficTable::frameAt(int row) const
{
    if (row < 0 || std::size_t(row) >= m_rows.size())
        return std::nullopt;
    const std::uint64_t number = m_rows[std::size_t(row)];
    if (!m_ring.holds(number))
        return std::nullopt;
    return m_ring.at(std::size_t(number - m_ring.firstNumber()));
}

const Frame* TrafficTable::shownFrame(int row) const
{
    // A row is painted cell by cell: its frame is taken from the ring once, not once a cell.
    const std::uint64_t number = row >= 0 && std::size_t(row) < m_rows.size() ? m_rows[std::size_t(row)] : 0;
    if (!m_shown || m_shown->number != number || !m_ring.holds(number)) {
        m_shown = frameAt(row);
        if (!m_shown)
            return nullptr;
    }
    return &*m_shown;
}

int TrafficTable::find(std::span<const std::uint8_t> pattern, int from) const
{
    const int rows = rowCount();
    if (pattern.empty() || rows == 0)
        return -1;
    for (int step = 1; step <= rows; ++step) {
        const int row = (std::max(from, -1) + step) % rows;
        const std::uint64_t number = m_rows[std::size_t(row)];
        if (!m_ring.holds(number))
            continue;
        const auto bytes = m_ring.bytesAt(std::size_t(number - m_ring.firstNumber()));
        if (std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()) != bytes.end())
            return row;
    }
    return -1;
}

QStringList TrafficTable::WidestTexts(int column)
{
    switch (column) {
    case NumberColumn: return {QStringLiteral("8888888")};
    case TimeColumn: return {QStringLiteral("28:28:28.888")};
    case MonoColumn: return {QStringLiteral("888888888888")};
    case DirectionColumn: return {DirectionText(Direction::Sent), DirectionText(Direction::Received)};
    case LengthColumn: return {QStringLiteral("8888")};
    case ChecksumColumn: return {ChecksumText(Checksum::Good), ChecksumText(Checksum::Bad), ChecksumText(Checksum::None)};
    case AnswersColumn: return {QStringLiteral("#8888888")};
    case LatencyColumn: return {QStringLiteral("8888.8")};
    default: return {};
    }
}

int TrafficTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TrafficTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrafficTable::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const Frame* frame = shownFrame(index.row());
    if (!frame)
        return {};
    switch (index.column()) {
    case NumberColumn: return QString::number(frame->number);
    case TimeColumn:
        // The day is in the tooltip and in what is saved; the cell keeps to the time of day.
        return role == Qt::DisplayRole ? WallText(frame->wallMs).mid(11) : WallText(frame->wallMs);
    case MonoColumn: return QString::number(frame->monoUs);
    case DirectionColumn: return DirectionText(frame->direction);
    case LengthColumn: return int(frame->bytes.size());
    case ChecksumColumn: return ChecksumText(frame->checksum);
    case AnswersColumn: return AnswersText(*frame);
    case LatencyColumn: return LatencyText(*frame);
    case MeaningColumn: return Meaning(*frame);
    case BytesColumn:
        // Every glyph on screen costs painting time at each refresh: the cell shows the start, the
        // tooltip, copy and save the whole.
        if (role == Qt::DisplayRole && frame->bytes.size() > ShownBytes)
            return HexText(std::span(frame->bytes).first(ShownBytes)) + QStringLiteral(" …");
        return HexText(frame->bytes);
    default: return {};
    }
}

QVariant TrafficTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NumberColumn: return QCoreApplication::translate("TrafficTable", "序号");
    case TimeColumn: return QCoreApplication::translate("TrafficTable", "时间");
    case MonoColumn: return QCoreApplication::translate("TrafficTable", "时刻(微秒)");
    case DirectionColumn: return QCoreApplication::translate("TrafficTable", "方向");
    case LengthColumn: return QCoreApplication::translate("TrafficTable", "字节数");
    case ChecksumColumn: return QCoreApplication::translate("TrafficTable", "校验");
    case AnswersColumn: return QCoreApplication::translate("TrafficTable", "应答");
    case LatencyColumn: return QCoreApplication::translate("TrafficTable", "间隔(毫秒)");
    case MeaningColumn: return QCoreApplication::translate("TrafficTable", "含义");
    case BytesColumn: return QCoreApplication::translate("TrafficTable", "字节");
    default: return {};
    }
}

} // namespace monitor
