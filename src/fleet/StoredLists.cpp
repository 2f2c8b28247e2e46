#include "fleet/StoredLists.h"

#include "sensors/Comparison.h"
#include "sensors/KnownSerials.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>

namespace fleet {

namespace {

// The pollers' threads share the file; each writes it whole after reading the others' lists.
QMutex& FileLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

StoredListSchedule::StoredListSchedule(int everyHours)
    : m_everyMs(qint64(everyHours) * 3600 * 1000)
{
}

void StoredListSchedule::moduleAnswering(int address, int channels)
{
    if (m_everyMs <= 0)
        return;
    for (int c = 1; c <= channels; ++c)
        m_due.insert({address, c});
}

std::optional<StoredListSchedule::Channel> StoredListSchedule::nextDue(qint64 nowMs) const
{
    if (!m_due.empty())
        return *m_due.begin();
    if (m_lastRead.empty())
        return std::nullopt;
    const auto oldest = std::ranges::min_element(m_lastRead, {}, [](const auto& entry) { return entry.second; });
    if (nowMs - oldest->second < m_everyMs)
        return std::nullopt;
    return oldest->first;
}

void StoredListSchedule::read(const Channel& channel, qint64 nowMs)
{
    m_due.erase(channel);
    m_lastRead[channel] = nowMs;
}

StoredLists::StoredLists(QString path)
    : m_path(std::move(path))
{
}

std::vector<SerialChange> StoredLists::update(int address, int channel, const QStringList& serials, const QString& time)
{
    const auto key = std::pair{address, channel};
    QStringList before = m_lists.count(key) ? m_lists[key] : QStringList{};
    if (!m_path.isEmpty()) {
        const QMutexLocker locked(&FileLock());
        sensors::KnownSerials kept(m_path);
        kept.load();
        if (before.isEmpty())
            before = kept.list(address, channel);
        kept.refresh(address, channel, serials);
    }
    m_lists[key] = serials;
    std::vector<PositionIdentity>& identities = m_identities[key];
    identities.assign(std::size_t(serials.size()), {});
    for (qsizetype k = 0; k < serials.size(); ++k) {
        if (sensors::IsBlankSerial(serials[k]))
            continue;
        PositionIdentity& identity = identities[std::size_t(k)];
        identity.serial = serials[k].toLatin1();
        const auto named = m_sensors.constFind(serials[k]);
        if (named == m_sensors.constEnd())
            continue;
        identity.alias = named->alias;
        // Escaped once here, not in every payload: an alias is the user's text.
        const QByteArray array = QJsonDocument(QJsonArray{named->alias}).toJson(QJsonDocument::Compact);
        identity.aliasJson = array.mid(1, array.size() - 2);
        identity.offsetHundredths = named->offsetHundredths;
    }

    std::vector<SerialChange> changes;
    for (qsizetype k = 0; k < serials.size() && k < before.size(); ++k) {
        const QString& old = before[k];
        if (old != serials[k] && !sensors::IsBlankSerial(old) && !sensors::IsBlankSerial(serials[k]))
            changes.push_back({time, address, channel, int(k) + 1, old, serials[k]});
    }
    return changes;
}

const std::vector<PositionIdentity>& StoredLists::identities(int address, int channel) const
{
    static const std::vector<PositionIdentity> none;
    const auto found = m_identities.find({address, channel});
    return found == m_identities.end() ? none : found->second;
}

QStringList StoredLists::serials(int address, int channel) const
{
    const auto found = m_lists.find({address, channel});
    return found == m_lists.end() ? QStringList{} : found->second;
}

} // namespace fleet
