#pragma once
// The history behind the trend chart: every sensor's readings of a bounded time span, kept compact
// (TrendArchive), and for each charted sensor the same readings at hand for drawing, fault codes
// and suspect values included (the chart breaks its line there), with their statistics. A sensor
// charted starts with its past. Decimate() turns any stretch of history into a bounded number of
// points for drawing.

#include "measure/Decoding.h"
#include "measure/TrendArchive.h"

#include <QtGlobal>
#include <compare>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <limits>
#include <span>
#include <vector>

namespace measure {

// A sensor as the grid shows it: its group (the channel) and its position (1-based).
struct SensorKey {
    int group = 0;
    int position = 0;
    auto operator<=>(const SensorKey&) const = default;
};

struct TrendSample {
    qint64 ms = 0; // since the epoch
    std::uint16_t raw = 0;
    std::uint8_t address = 0;
    std::int16_t offset = 0; // hundredths, of sensors.csv (at most 100 °C): the chart shows raw + offset
    bool suspect = false;    // the power-on value, judged suspect: marked, not charted

    // The value charted; only without a fault code.
    int hundredths() const { return *CorrectedHundredths(raw, offset); }
    // A value the line and the axis take.
    bool plausible() const { return !suspect && FaultOf(raw) == Fault::None; }
};

// Over the readings that carried a plausible value; hundredths. Faults and suspect values are counted.
struct TrendStatistics : Spread {
    qint64 faults = 0;
    qint64 suspect = 0;
    void count(const TrendSample& sample);
};

// A sensor's readings, oldest first, with the lowest and highest value of every run of BlockSize
// readings (counted from the first one ever taken): a redraw of a long stretch takes whole runs at once.
class TrendHistory {
public:
    static constexpr qint64 BlockSize = 16;
    struct Block {
        qint64 firstMs = 0, lastMs = 0; // kept here so that a redraw need not read the run itself
        qint64 lowMs = 0, highMs = 0;
        int low = 0, high = 0; // hundredths; the first reading of either wins a tie
        bool faulty = false;   // a fault code or a suspect value among them: drawn reading by reading
    };
    using const_iterator = std::deque<TrendSample>::const_iterator;

    TrendHistory() = default;
    TrendHistory(std::initializer_list<TrendSample> samples);

    void push_back(const TrendSample& sample);
    void pop_front();

    bool empty() const { return m_samples.empty(); }
    std::size_t size() const { return m_samples.size(); }
    const TrendSample& front() const { return m_samples.front(); }
    const TrendSample& back() const { return m_samples.back(); }
    const TrendSample& operator[](std::size_t i) const { return m_samples[i]; }
    const_iterator begin() const { return m_samples.begin(); }
    const_iterator end() const { return m_samples.end(); }

    // The run that begins at this position and is held whole, or null.
    const Block* blockAt(std::size_t position) const;

private:
    std::deque<TrendSample> m_samples;
    std::deque<Block> m_blocks; // the first one covers readings m_firstBlock * BlockSize onwards
    qint64 m_dropped = 0;       // readings taken off the front so far
    qint64 m_firstBlock = 0;
};

struct TrendSeries {
    SensorKey sensor;
    TrendHistory samples;
    TrendStatistics statistics;
};

class TrendStore {
public:
    static constexpr int MaxSeries = 16;
    static constexpr qint64 DefaultSpanMs = 24LL * 60 * 60 * 1000;

    explicit TrendStore(qint64 spanMs = DefaultSpanMs) : m_spanMs(spanMs) {}

    qint64 spanMs() const { return m_spanMs; }
    // Readings older than the span before the newest are dropped as new ones come.
    void setSpanMs(qint64 spanMs) { m_spanMs = spanMs; }

    // False when the sensor is charted already or the chart is full. It comes with the readings of
    // it held, up to the span before the newest reading of any.
    bool add(SensorKey sensor);
    bool remove(SensorKey sensor);
    bool contains(SensorKey sensor) const;
    const std::vector<TrendSeries>& series() const { return m_series; }

    // The raw values of one decoded group, value k being position k + 1 with offset k (none beyond
    // the offsets), read at `ms`. True when a charted sensor was among them.
    bool append(qint64 ms, int address, int group, std::span<const std::uint16_t> raw,
                std::span<const int> offsets = {});
    // Whether each value of the group's last reading was suspect, by position - 1.
    std::span<const std::uint8_t> suspect(int group) const { return m_archive.suspect(group); }

    // Earliest and latest reading of all series; an empty range (first > second) when there is none.
    std::pair<qint64, qint64> timeRange() const;
    const TrendArchive& archive() const { return m_archive; }

private:
    qint64 m_spanMs;
    qint64 m_newestMs = std::numeric_limits<qint64>::min();
    TrendArchive m_archive;
    std::vector<TrendSeries> m_series;
};

// ---- drawing ----

struct TrendPoint {
    qint64 ms = 0;
    double value = 0; // degrees
};

// What a reading without a plausible value was; the chart marks each kind on a row of its own.
enum class MarkKind { NotWired, NotRecognised, Suspect };
constexpr int MarkKinds = 3;

struct TrendMark {
    qint64 ms = 0;
    MarkKind kind = MarkKind::NotWired;
};

struct TrendDrawing {
    std::vector<std::vector<TrendPoint>> segments; // the line, broken at faults and suspect values
    std::vector<TrendMark> marks;
};

// The readings from `fromMs` to `toMs` (and the one just outside at either end, so the line reaches
// the edges) in `buckets` equal slices of time. Each slice gives its minimum and maximum in the order
// they were read, and breaks the line at most once, at its first reading without a plausible value,
// with one mark per kind.
TrendDrawing Decimate(const TrendHistory& samples, qint64 fromMs, qint64 toMs, int buckets);

} // namespace measure
