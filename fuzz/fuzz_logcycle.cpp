// A reading log as `qxcli report` and the report read it: any bytes give a map or none, never a
// crash or runaway size; a map's statistics count each of its cells once and its mean lies within its extremes.

#include "report/CableMap.h"
#include "report/LogCycle.h"

#include <QBuffer>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const std::optional<QDateTime>& at : {std::optional<QDateTime>(), report::ParseTime(QStringLiteral("2026-12-18T01:00:00Z"))}) {
        QBuffer log(&bytes);
        log.open(QIODevice::ReadOnly);
        const report::LogCycle cycle = report::ReadLogCycle(log, at, {});
        if (!cycle.map)
            continue;
        const report::CableMap& map = *cycle.map;
        const report::Statistics statistics = report::ComputeStatistics(map);
        const report::Summary& all = statistics.module;
        if (all.values + all.faults + all.silent + all.notRead != map.channels() * map.positions())
            std::abort();
        if (all.values && (all.minimum > all.maximum || all.mean() < all.minimum || all.mean() > all.maximum))
            std::abort();
    }
    return 0;
}
