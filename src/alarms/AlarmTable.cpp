#include "alarms/AlarmTable.h"

#include <QCoreApplication>
#include <QDateTime>

namespace alarms {

namespace {

const char* const ColumnTitles[AlarmTable::ColumnCount] = {
    QT_TRANSLATE_NOOP("AlarmTable", "时间"),   QT_TRANSLATE_NOOP("AlarmTable", "地址"),   QT_TRANSLATE_NOOP("AlarmTable", "通道"),
    QT_TRANSLATE_NOOP("AlarmTable", "位置"),   QT_TRANSLATE_NOOP("AlarmTable", "原状态"), QT_TRANSLATE_NOOP("AlarmTable", "新状态"),
    QT_TRANSLATE_NOOP("AlarmTable", "级别"),   QT_TRANSLATE_NOOP("AlarmTable", "数值"),   QT_TRANSLATE_NOOP("AlarmTable", "限值"),
    QT_TRANSLATE_NOOP("AlarmTable", "确认"),
};

const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString AcknowledgedText(bool acknowledged)
{
    return acknowledged ? QCoreApplication::translate("AlarmTable", "已确认") : QCoreApplication::translate("AlarmTable", "未确认");
}

} // namespace

QString DegreesText(const std::optional<double>& value)
{
    return value ? QString::number(*value, 'f', 2) : QString();
}

QString ShownSeverityText(Severity severity)
{
    switch (severity) {
    case Severity::None: break;
    case Severity::Warning: return QCoreApplication::translate("AlarmTable", "警告");
    case Severity::Critical: return QCoreApplication::translate("AlarmTable", "严重");
    }
    return {};
}

AlarmTable::AlarmTable(const AlarmList& list, Part part, QObject* parent)
    : QAbstractTableModel(parent)
    , m_list(list)
    , m_part(part)
{
}

void AlarmTable::refresh()
{
    beginResetModel();
    endResetModel();
}

const ActiveAlarm* AlarmTable::activeAt(int row) const
{
    if (m_part != Part::Active)
        return nullptr;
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
    return history[history.size() - 1 - std::size_t(row)];
}

QStringList AlarmTable::WidestTexts(int column)
{
    switch (column) {
    case TimeColumn: return {QDateTime(QDate(2000, 12, 28), QTime(20, 28, 28)).toString(TimeFormat)};
    case AddressColumn:
    case ChannelColumn:
    case PositionColumn: return {QStringLiteral("888")};
    case FromColumn:
    case ToColumn: {
        QStringList texts;
        for (const State state : {State::Normal, State::High, State::Low, State::Rising, State::Fault, State::Suspect, State::Silent})
            texts << ShownStateText(state);
        return texts;
    }
    case SeverityColumn: return {ShownSeverityText(Severity::Warning), ShownSeverityText(Severity::Critical)};
    case ValueColumn:
    case LimitColumn: return {DegreesText(-327.68)};
    case AcknowledgedColumn: return {AcknowledgedText(true), AcknowledgedText(false)};
    default: return {};
    }
}

int AlarmTable::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_part == Part::Active ? m_list.active().size() : m_list.history().size());
}

int AlarmTable::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_part == Part::Active ? ColumnCount : AcknowledgedColumn;
}

QVariant AlarmTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Event& event = eventAt(index.row());
    if (role == StateRole)
        return int(event.to);
    if (role == SeverityRole)
        return int(event.severity);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case TimeColumn:
        return QDateTime::fromMSecsSinceEpoch(event.timeMs).toString(TimeFormat);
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
    case SeverityColumn:
        return ShownSeverityText(event.severity);
    case ValueColumn:
        return DegreesText(event.value);
    case LimitColumn:
        return DegreesText(event.limit);
    case AcknowledgedColumn:
        return AcknowledgedText(activeAt(index.row())->acknowledged);
    default:
        return {};
    }
}

QVariant AlarmTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    return QCoreApplication::translate("AlarmTable", ColumnTitles[section]);
}

} // namespace alarms
