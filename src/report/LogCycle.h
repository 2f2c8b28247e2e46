#pragma once
// One cycle of a reading log (the window's log, or `qxcli read --format csv`) as a cable map. A cycle is
// a run of channel readings of one module in which no channel comes twice: the all-channel read writes
// channels 1 to N, one after another, and the next cycle starts with channel 1 again. Damaged lines are
// skipped and counted; a channel missing from the cycle stays "not read". Every reading up to the
// cycle's end goes through the judge, so the alarms are those active at the cycle's time. Where the
// log has a "corrected" column (a sensor named in sensors.csv when it was written), the map and the
// judge take that value; elsewhere the module's own.

#include "report/CableMap.h"

#include <QIODevice>
#include <QString>
#include <optional>

namespace report {

struct LogCycle {
    std::optional<CableMap> map; // nothing when the log has no cycle at or before the time asked for
    int cycles = 0;              // cycles seen up to the one taken
};

// The last cycle that began at or before `at` (the last cycle of the log without it).
LogCycle ReadLogCycle(QIODevice& log, const std::optional<QDateTime>& at, const alarms::Limits& limits);

// A time as a user writes it: "2025-03-01T10:00", "2025-03-01 10:00:30", with or without an offset
// from UTC (without, local time). Nothing for another text.
std::optional<QDateTime> ParseTime(const QString& text);

} // namespace report
