#include "measure/TrendStore.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace measure {

bool TrendStore::add(SensorKey sensor)
{
    if (contains(sensor) || int(m_series.size()) >= MaxSeries)
        return false;
    m_series.push_back({sensor, {}, {}});
    return true;
}

bool TrendStore::remove(SensorKey sensor)
{
    return std::erase_if(m_series, [&](const TrendSeries& s) { return s.sensor == sensor; }) > 0;
}

bool TrendStore::contains(SensorKey sensor) const
{
    return std::any_of(m_series.begin(), m_series.end(), [&](const TrendSeries& s) { return s.sensor == sensor; });
}

bool TrendStore::append(qint64 ms, int address, int group, std::span<const std::uint16_t> raw)
{
    bool charted = false;
    for (TrendSeries& series : m_series) {
        const std::size_t k = std::size_t(series.sensor.position - 1);
        if (series.sensor.group != group || series.sensor.position < 1 || k >= raw.size())
            continue;
        charted = true;
        series.samples.push_back({ms, raw[k], std::uint8_t(address)});
        while (series.samples.front().ms < ms - m_spanMs)
            series.samples.pop_front();

        TrendStatistics& stats = series.statistics;
        if (FaultOf(raw[k]) != Fault::None) {
            ++stats.faults;
            continue;
        }
        const int value = SignedValue(raw[k]);
        stats.minimum = stats.values ? std::min(stats.minimum, value) : value;
        stats.maximum = stats.values ? std::max(stats.maximum, value) : value;
        stats.sum += value;
        ++stats.values;
    }
    return charted;
}

std::pair<qint64, qint64> TrendStore::timeRange() const
{
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = std::numeric_limits<qint64>::min();
    for (const TrendSeries& series : m_series) {
        if (series.samples.empty())
            continue;
        first = std::min(first, series.samples.front().ms);
        last = std::max(last, series.samples.back().ms);
    }
    return {first, last};
}

namespace {

// Builds the drawing slice by slice, in the order of the readings.
class Decimator {
public:
    void add(qint64 bucket, const TrendSample& sample)
    {
        if (bucket != m_bucket) {
            flush();
            m_bucket = bucket;
            m_broken = false;
            m_markedKinds = 0;
        }
        const Fault fault = FaultOf(sample.raw);
        if (fault == Fault::None) {
            const double value = SignedValue(sample.raw) / 100.0;
            if (!m_low || value < m_low->value)
                m_low = TrendPoint{sample.ms, value};
            if (!m_high || value > m_high->value)
                m_high = TrendPoint{sample.ms, value};
            return;
        }
        if (!m_broken) {
            flush();
            m_open = false;
            m_broken = true;
        }
        const int kind = 1 << int(fault);
        if (!(m_markedKinds & kind)) {
            m_markedKinds |= kind;
            m_drawing.marks.push_back({sample.ms, fault, m_lastValue});
            if (std::isnan(m_lastValue))
                m_unplacedMarks.push_back(m_drawing.marks.size() - 1);
        }
    }

    TrendDrawing finish()
    {
        flush();
        return std::move(m_drawing);
    }

private:
    void flush()
    {
        if (!m_low)
            return;
        if (m_low->ms <= m_high->ms) {
            emitPoint(*m_low);
            if (m_high->ms != m_low->ms)
                emitPoint(*m_high);
        } else {
            emitPoint(*m_high);
            emitPoint(*m_low);
        }
        m_low.reset();
        m_high.reset();
    }

    void emitPoint(const TrendPoint& point)
    {
        if (!m_open) {
            m_drawing.segments.emplace_back();
            m_open = true;
        }
        m_drawing.segments.back().push_back(point);
        m_lastValue = point.value;
        // Marks before the first value of the drawing sit at the value that follows them.
        for (std::size_t i : m_unplacedMarks)
            m_drawing.marks[i].level = point.value;
        m_unplacedMarks.clear();
    }

    TrendDrawing m_drawing;
    qint64 m_bucket = std::numeric_limits<qint64>::min();
    std::optional<TrendPoint> m_low, m_high;
    bool m_open = false;   // the last segment still takes points
    bool m_broken = false; // this slice has broken the line already
    int m_markedKinds = 0;
    double m_lastValue = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::size_t> m_unplacedMarks;
};

} // namespace

TrendDrawing Decimate(const std::deque<TrendSample>& samples, qint64 fromMs, qint64 toMs, int buckets)
{
    const auto byTime = [](const TrendSample& s, qint64 ms) { return s.ms < ms; };
    auto begin = std::lower_bound(samples.begin(), samples.end(), fromMs, byTime);
    auto end = std::upper_bound(samples.begin(), samples.end(), toMs,
                                [](qint64 ms, const TrendSample& s) { return ms < s.ms; });
    if (begin != samples.begin())
        --begin;
    if (end != samples.end())
        ++end;

    buckets = std::max(buckets, 1);
    const qint64 width = std::max<qint64>(toMs - fromMs, 1);
    Decimator decimator;
    for (auto it = begin; it != end; ++it) {
        // The readings just outside the range get slices of their own, before and after.
        const qint64 bucket = it->ms < fromMs ? -1 : it->ms > toMs ? buckets : std::min<qint64>((it->ms - fromMs) * buckets / width, buckets - 1);
        decimator.add(bucket, *it);
    }
    return decimator.finish();
}

} // namespace measure
