#include "measure/TrendStore.h"

#include <algorithm>
#include <limits>

namespace measure {

TrendHistory::TrendHistory(std::initializer_list<TrendSample> samples)
{
    for (const TrendSample& sample : samples)
        push_back(sample);
}

void TrendHistory::push_back(const TrendSample& sample)
{
    if ((m_dropped + qint64(m_samples.size())) % BlockSize == 0) {
        // A run that begins without a plausible value is drawn reading by reading: its extremes are not used.
        const int first = sample.plausible() ? sample.hundredths() : 0;
        m_blocks.push_back({sample.ms, sample.ms, sample.ms, sample.ms, first, first, false});
    }
    m_samples.push_back(sample);
    Block& block = m_blocks.back();
    block.lastMs = sample.ms;
    if (!sample.plausible()) {
        block.faulty = true;
        return;
    }
    const int value = sample.hundredths();
    if (value < block.low) {
        block.low = value;
        block.lowMs = sample.ms;
    }
    if (value > block.high) {
        block.high = value;
        block.highMs = sample.ms;
    }
}

void TrendHistory::pop_front()
{
    m_samples.pop_front();
    if (++m_dropped % BlockSize == 0) {
        m_blocks.pop_front();
        ++m_firstBlock;
    }
}

const TrendHistory::Block* TrendHistory::blockAt(std::size_t position) const
{
    const qint64 index = m_dropped + qint64(position);
    if (index % BlockSize != 0 || position + BlockSize > m_samples.size())
        return nullptr;
    return &m_blocks[std::size_t(index / BlockSize - m_firstBlock)];
}

void TrendStatistics::count(const TrendSample& sample)
{
    if (FaultOf(sample.raw) != Fault::None) {
        ++faults;
        return;
    }
    if (sample.suspect) {
        ++suspect;
        return;
    }
    add(sample.hundredths());
}

bool TrendStore::add(SensorKey sensor)
{
    if (contains(sensor) || int(m_series.size()) >= MaxSeries)
        return false;
    TrendSeries& series = m_series.emplace_back(TrendSeries{sensor, {}, {}});
    if (m_newestMs != std::numeric_limits<qint64>::min())
        m_archive.read(sensor, m_newestMs - m_spanMs, series.samples);
    for (const TrendSample& sample : series.samples)
        series.statistics.count(sample);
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

bool TrendStore::append(qint64 ms, int address, int group, std::span<const std::uint16_t> raw,
                        std::span<const int> offsets)
{
    m_newestMs = std::max(m_newestMs, ms);
    m_archive.append(ms, address, group, raw, offsets);
    m_archive.dropBefore(m_newestMs - m_spanMs);
    const std::span<const std::uint8_t> suspect = m_archive.suspect(group);
    bool charted = false;
    for (TrendSeries& series : m_series) {
        const std::size_t k = std::size_t(series.sensor.position - 1);
        if (series.sensor.group != group || series.sensor.position < 1 || k >= raw.size())
            continue;
        charted = true;
        const TrendSample sample{ms, raw[k], std::uint8_t(address), std::int16_t(OffsetAt(offsets, k)), bool(suspect[k])};
        series.samples.push_back(sample);
        while (!series.samples.empty() && series.samples.front().ms < m_newestMs - m_spanMs)
            series.samples.pop_front();
        series.statistics.count(sample);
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
        enter(bucket);
        if (sample.plausible()) {
            take(sample.ms, sample.hundredths());
            return;
        }
        if (!m_broken) {
            flush();
            m_open = false;
            m_broken = true;
        }
        const Fault fault = FaultOf(sample.raw);
        const MarkKind kind = fault == Fault::NotWired        ? MarkKind::NotWired
                              : fault == Fault::NotRecognised ? MarkKind::NotRecognised
                                                              : MarkKind::Suspect;
        const int bit = 1 << int(kind);
        if (!(m_markedKinds & bit)) {
            m_markedKinds |= bit;
            m_drawing.marks.push_back({sample.ms, kind});
        }
    }

    // A run of plausible readings, all of this slice.
    void add(qint64 bucket, const TrendHistory::Block& block)
    {
        enter(bucket);
        take(block.lowMs, block.low);
        take(block.highMs, block.high);
    }

    TrendDrawing finish()
    {
        flush();
        return std::move(m_drawing);
    }

private:
    struct Extreme {
        qint64 ms = 0;
        int hundredths = 0;
    };

    void enter(qint64 bucket)
    {
        if (bucket == m_bucket)
            return;
        flush();
        m_bucket = bucket;
        m_broken = false;
        m_markedKinds = 0;
    }

    // Hundredths until the slice is done: this runs for every reading of a redraw.
    void take(qint64 ms, int value)
    {
        if (!m_any || value < m_low.hundredths)
            m_low = {ms, value};
        if (!m_any || value > m_high.hundredths)
            m_high = {ms, value};
        m_any = true;
    }

    void flush()
    {
        if (!m_any)
            return;
        if (m_low.ms <= m_high.ms) {
            emitPoint(m_low);
            if (m_high.ms != m_low.ms)
                emitPoint(m_high);
        } else {
            emitPoint(m_high);
            emitPoint(m_low);
        }
        m_any = false;
    }

    void emitPoint(const Extreme& extreme)
    {
        const TrendPoint point{extreme.ms, extreme.hundredths / 100.0};
        if (!m_open) {
            m_drawing.segments.emplace_back();
            m_open = true;
        }
        m_drawing.segments.back().push_back(point);
    }

    TrendDrawing m_drawing;
    qint64 m_bucket = std::numeric_limits<qint64>::min();
    bool m_any = false; // this slice has a value: m_low and m_high hold
    Extreme m_low, m_high;
    bool m_open = false;   // the last segment still takes points
    bool m_broken = false; // this slice has broken the line already
    int m_markedKinds = 0;
};

} // namespace

TrendDrawing Decimate(const TrendHistory& samples, qint64 fromMs, qint64 toMs, int buckets)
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
    // Where slice b + 1 begins: the first time t with (t - fromMs) * buckets / width >= b + 1.
    const auto sliceEnd = [&](qint64 b) { return b + 1 >= buckets ? toMs + 1 : fromMs + ((b + 1) * width + buckets - 1) / buckets; };
    Decimator decimator;
    // The readings just outside the range get slices of their own, before and after.
    qint64 bucket = -1;
    qint64 bucketEnd = fromMs;
    const auto endPosition = std::size_t(end - samples.begin());
    for (auto position = std::size_t(begin - samples.begin()); position < endPosition;) {
        const TrendHistory::Block* block = samples.blockAt(position);
        const qint64 ms = block ? block->firstMs : samples[position].ms;
        if (ms >= bucketEnd) {
            // Only at a slice's edge: a division for every reading would be most of the redraw.
            bucket = ms > toMs ? buckets : std::min<qint64>((ms - fromMs) * buckets / width, buckets - 1);
            bucketEnd = bucket >= buckets ? std::numeric_limits<qint64>::max() : sliceEnd(bucket);
        }
        if (block && !block->faulty && position + TrendHistory::BlockSize <= endPosition && block->lastMs < bucketEnd) {
            decimator.add(bucket, *block);
            position += TrendHistory::BlockSize;
        } else {
            decimator.add(bucket, samples[position]);
            ++position;
        }
    }
    return decimator.finish();
}

} // namespace measure
