#pragma once
// The fleet monitor's alarms: every reading judged by alarms::Judge, corrected by the offsets of
// sensors.csv it carries, as the window and the companion judge it, each change of a sensor's state an event, and per module the list of its active alarms.
// The rate of rise looks back across restarts through a history file beside the spool.

#include "alarms/Judge.h"
#include "fleet/Payloads.h"

#include <map>
#include <optional>
#include <vector>

namespace fleet {

class AlarmWatch {
public:
    AlarmWatch(const QString& station, alarms::Limits limits, const QString& historyFile);

    // What a reading or an unread channel changed: its events, and the module's alarms when they
    // changed or were never published in this run (which clears those of an earlier run).
    struct Changes {
        std::vector<Message> events;
        std::optional<Message> alarms;
    };
    Changes take(const ChannelReading& reading);
    Changes take(const UnreadChannel& channel);

    // Every sensor whose state is not normal.
    std::vector<std::pair<alarms::SensorKey, alarms::Status>> active() const { return m_judge.active(); }
    // The latest alarms of each module, to publish again on a new connection.
    const std::map<int, Message>& alarms() const { return m_alarms; }

    const QString& historyFile() const { return m_historyFile; }
    // Empty when the history was loaded or there was none yet; otherwise what was wrong, and the
    // judge starts without history.
    QString loadHistory();
    // Written whole or not at all; false, and why.
    bool saveHistory(QString* error) const;

private:
    // rawAt(k): position k + 1's raw value (nothing: silent) and offset.
    template <typename RawAt>
    Changes judge(int address, int channel, int sensors, qint64 timeMs, RawAt rawAt);

    QString m_station;
    alarms::Judge m_judge;
    QString m_historyFile;
    std::map<int, Message> m_alarms;
};

} // namespace fleet
