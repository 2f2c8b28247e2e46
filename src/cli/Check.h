#pragma once
// The companion's judgement of one reading: `check`'s monitoring-plugin lines and `limits --check`.

#include "alarms/Limits.h"

#include <QString>
#include <QTextStream>
#include <cstdint>
#include <vector>

namespace cli {

// One channel's values from position `start` on; no values when the channel gave no answer.
struct ChannelReading {
    int channel = 0;
    std::vector<std::uint16_t> raw;
    QString error;
    std::vector<int> offsets; // of sensors.csv, value k's at k; none: no sensor named
};

// A single reading has no history: no rise to see and no delay to wait for.
alarms::Limits WithoutHistory(alarms::Limits limits);

struct PluginReport {
    int status = 0; // PluginStatus
    QString text;   // the status line, then the performance data after '|'
};

// "QX CRITICAL - ch3 p5 36.20 above 35 (critical); 2 warnings | 'ch3_p1'=21.00;30;35 ...", every
// value corrected by its offset.
PluginReport JudgeOnce(const alarms::Limits& limits, int address, int start, const std::vector<ChannelReading>& readings,
                       qint64 timeMs);
QString UnknownLine(const QString& why);

// `limits --check FILE`: "FILE: no mistakes" on `out` and 0, or the mistakes on `err` and BadFile.
int CheckLimitsFile(const QString& path, QTextStream& out, QTextStream& err);

} // namespace cli
