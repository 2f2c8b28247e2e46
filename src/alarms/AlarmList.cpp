#include "alarms/AlarmList.h"

#include <algorithm>

namespace alarms {

AlarmList::AlarmList(std::size_t historyLimit)
    : m_historyLimit(std::max<std::size_t>(historyLimit, 1))
{
}

void AlarmList::add(const Event& event)
{
    const auto same = std::find_if(m_active.begin(), m_active.end(), [&](const ActiveAlarm& a) { return a.event.key == event.key; });
    if (same != m_active.end()) {
        if (!same->acknowledged)
            --m_unacknowledged;
        m_active.erase(same);
    }
    if (event.to != State::Normal) {
        m_active.push_back({event, false});
        ++m_unacknowledged;
    }
    m_history.push_back(event);
    if (m_history.size() > m_historyLimit)
        m_history.pop_front();
}

void AlarmList::acknowledge(const SensorKey& key)
{
    for (ActiveAlarm& alarm : m_active)
        if (alarm.event.key == key && !alarm.acknowledged) {
            alarm.acknowledged = true;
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
