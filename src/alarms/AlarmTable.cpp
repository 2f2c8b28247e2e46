#include "alarms/AlarmTable.h"

#include <QCoreApplication>
#include <QDateTime>

namespace alarms {

namespace {

const char* const ColumnTitles[AlarmTable::ColumnCount] = {
    QT_TRANSLATE_NOOP("AlarmTable", "时间"),   QT_TRANSLATE_NOOP("AlarmTable", "地址"), QT_TRANSLATE_NOOP("AlarmTable", "通道"),
    QT_TRANSLATE_NOOP("AlarmTable", "位置"),   QT_TRANSLATE_NOOP("AlarmTable", "原状态"), QT_TRANSLATE_NOOP("AlarmTable", "新状态"),
    QT_TRANSLATE_NOOP("AlarmTable", "数值"),   QT_TRANSLATE_NOOP("AlarmTable", "限值"), QT_TRANSLATE_NOOP("AlarmTable", "确认"),
};

} // namespace

QString DegreesText(const std::optional<double>& value)
{
    return value ? QString::number(*value, 'f', 2) : QString();
}

AlarmTable::AlarmTable(const AlarmList& list, QObject* parent)
    : QAbstractTableModel(parent)
    , m_list(list)
{
}

void AlarmTable::refresh()
{
    beginResetModel();
    endResetModel();
}

const ActiveAlarm* AlarmTable::activeAt(int row) const
{
    const auto& active = m_list.active();
    if (row < 0 || std::size_t(row) >= active.size())
        return nullptr;
    return &active[active.size() - 1 - std::size_t(row)];
}

const Event& AlarmTable::eventAt(int row) const
{
    if (const ActiveAlarm* alarm = activeAt(row))
        return alarm->event;
    const auto& history = m_list.history();
    return history[history.size() - 1 - (std::size_t(row) - m_list.active().size())];
}

int AlarmTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_list.active().size() + m_list.history().size());
}

int AlarmTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AlarmTable::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    const Event& event = eventAt(index.row());
    switch (index.column()) {
    case TimeColumn:
        return QDateTime::fromMSecsSinceEpoch(event.timeMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case AddressColumn:
        return event.key.address;
    case ChannelColumn:
        return event.key.channel;
    case PositionColumn:
        return event.key.position;
    case FromColumn:
        return ShownStateText(event.from);
    case ToColumn:
        return ShownStateText(event.to);
    case ValueColumn:
        return DegreesText(event.value);
    case LimitColumn:
        return DegreesText(event.limit);
    case AcknowledgedColumn:
        if (const ActiveAlarm* alarm = activeAt(index.row()))
            return alarm->acknowledged ? QCoreApplication::translate("AlarmTable", "已确认") : QCoreApplication::translate("AlarmTable", "未确认");
        return QCoreApplication::translate("AlarmTable", "历史");
    default:
        return {};
    }
}

QVariant AlarmTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    return QCoreApplication::translate("AlarmTable", ColumnTitles[section]);
}

} // namespace alarms
