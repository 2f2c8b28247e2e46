#pragma once
// The alarms as the window lists them. Every sensor whose state is not normal has one active alarm,
// raised by the event that brought it there; the user acknowledges it, and it stays active, marked so,
// until the sensor is normal again. A further change of an alarmed sensor raises it anew. Every event
// also goes into the history, which keeps the newest `historyLimit` and drops the oldest.

#include "alarms/Judge.h"

#include <cstddef>
#include <deque>
#include <vector>

namespace alarms {

struct ActiveAlarm {
    Event event;
    bool acknowledged = false;
};

class AlarmList {
public:
    static constexpr std::size_t DefaultHistoryLimit = 100'000;

    explicit AlarmList(std::size_t historyLimit = DefaultHistoryLimit);

    void add(const Event& event);
    void acknowledge(const SensorKey& key);
    void acknowledgeAll();
    // Forgets the active alarms (the judge that raised them is gone); the history stays.
    void clearActive();

    // Oldest first.
    const std::vector<ActiveAlarm>& active() const { return m_active; }
    const std::deque<Event>& history() const { return m_history; }
    int unacknowledged() const { return m_unacknowledged; }

    std::size_t historyLimit() const { return m_historyLimit; }
    void setHistoryLimit(std::size_t limit);

private:
    std::vector<ActiveAlarm> m_active;
    std::deque<Event> m_history;
    std::size_t m_historyLimit;
    int m_unacknowledged = 0;
};

} // namespace alarms
