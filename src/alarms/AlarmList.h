#pragma once
// The alarms as the window lists them. Every sensor whose state is not normal has one active alarm,
// raised by the event that brought it there; the user acknowledges it, and it stays active, marked so,
// until the sensor is normal again. A further change of an alarmed sensor raises it anew. Every event
// also goes into the history, which keeps the newest `historyLimit` and drops the oldest.

#include "alarms/Judge.h"

#include <cstddef>
#include <deque>
#include <map>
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
    const std::vector<ActiveAlarm>& active() const;
    const std::deque<Event>& history() const { return m_history; }
    int unacknowledged() const { return m_unacknowledged; }

    std::size_t historyLimit() const { return m_historyLimit; }
    void setHistoryLimit(std::size_t limit);

private:
    void compact() const;

    // A cleared or raised-anew alarm leaves its slot behind, marked normal, until the list is next
    // looked at or they outnumber the live ones: a cycle in which every sensor changes state costs a
    // pass or two, not one per sensor.
    mutable std::vector<ActiveAlarm> m_active;
    mutable std::map<SensorKey, std::size_t> m_slotOf; // the live slot of each alarmed sensor
    mutable std::size_t m_stale = 0;
    std::deque<Event> m_history;
    std::size_t m_historyLimit;
    int m_unacknowledged = 0;
};

} // namespace alarms
