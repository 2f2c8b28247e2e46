#include "alarms/AlarmList.h"

#include <algorithm>

namespace alarms {

AlarmList::AlarmList(std::size_t historyLimit)
    : m_historyLimit(std::max<std::size_t>(historyLimit, 1))
{
}

void AlarmList::add(const Event& event)
{
    if (const auto slot = m_slotOf.find(event.key); slot != m_slotOf.end()) {
        ActiveAlarm& old = m_active[slot->second];
        if (!old.acknowledged)
            --m_unacknowledged;
        old.event.to = State::Normal;
        ++m_stale;
        m_slotOf.erase(slot);
        // Also while nobody looks: the slots left behind never outnumber the live ones for long.
        if (m_stale > m_slotOf.size() + 64)
            compact();
    }
    if (event.to != State::Normal) {
        m_slotOf.emplace(event.key, m_active.size());
        m_active.push_back({event, false});
        ++m_unacknowledged;
    }
    m_history.push_back(event);
    if (m_history.size() > m_historyLimit)
        m_history.pop_front();
}

const std::vector<ActiveAlarm>& AlarmList::active() const
{
    if (m_stale > 0)
        compact();
    return m_active;
}

void AlarmList::compact() const
{
    std::erase_if(m_active, [](const ActiveAlarm& a) { return a.event.to == State::Normal; });
    m_stale = 0;
    for (std::size_t i = 0; i < m_active.size(); ++i)
        m_slotOf[m_active[i].event.key] = i;
}

void AlarmList::acknowledge(const SensorKey& key)
{
    if (const auto slot = m_slotOf.find(key); slot != m_slotOf.end() && !m_active[slot->second].acknowledged) {
        m_active[slot->second].acknowledged = true;
        --m_unacknowledged;
    }
}

void AlarmList::acknowledgeAll()
{
    for (ActiveAlarm& alarm : m_active)
        alarm.acknowledged = true;
    m_unacknowledged = 0;
}

void AlarmList::clearActive()
{
    m_active.clear();
    m_slotOf.clear();
    m_stale = 0;
    m_unacknowledged = 0;
}

void AlarmList::setHistoryLimit(std::size_t limit)
{
    m_historyLimit = std::max<std::size_t>(limit, 1);
    if (m_history.size() > m_historyLimit)
        m_history.erase(m_history.begin(), m_history.begin() + std::ptrdiff_t(m_history.size() - m_historyLimit));
    m_history.shrink_to_fit();
}

} // namespace alarms
