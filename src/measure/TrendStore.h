#pragma once
// The history behind the trend chart: for each charted sensor the readings of a bounded time span,
// fault codes included (the chart breaks its line there), and the statistics since the sensor was
// added. Decimate() turns any stretch of history into a bounded number of points for drawing.

#include "measure/Decoding.h"

#include <QtGlobal>
#include <compare>
#include <cstdint>
#include <deque>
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
};

// Over the readings that carried a value; hundredths.
struct TrendStatistics {
    qint64 values = 0;
    qint64 faults = 0;
    int minimum = 0;
    int maximum = 0;
    double sum = 0;
    double mean() const { return values ? sum / double(values) : 0.0; }
};

struct TrendSeries {
    SensorKey sensor;
    std::deque<TrendSample> samples; // oldest first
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

    // False when the sensor is charted already or the chart is full.
    bool add(SensorKey sensor);
    bool remove(SensorKey sensor);
    bool contains(SensorKey sensor) const;
    const std::vector<TrendSeries>& series() const { return m_series; }

    // The raw values of one decoded group, value k being position k + 1, read at `ms`. True when a
    // charted sensor was among them.
    bool append(qint64 ms, int address, int group, std::span<const std::uint16_t> raw);

    // Earliest and latest reading of all series; an empty range (first > second) when there is none.
    std::pair<qint64, qint64> timeRange() const;

private:
    qint64 m_spanMs;
    std::vector<TrendSeries> m_series;
};

// ---- drawing ----

struct TrendPoint {
    qint64 ms = 0;
    double value = 0; // degrees
};

struct FaultMark {
    qint64 ms = 0;
    Fault fault = Fault::NotWired;
    // The value of the line next to the gap, where the mark is drawn; NaN when the drawing has none.
    double level = 0;
};

struct TrendDrawing {
    std::vector<std::vector<TrendPoint>> segments; // the line, broken at faults
    std::vector<FaultMark> marks;
};

// The readings from `fromMs` to `toMs` (and the one just outside at either end, so the line reaches
// the edges) in `buckets` equal slices of time. Each slice gives its minimum and maximum in the order
// they were read, and breaks the line at most once, at its first fault, with one mark per fault kind.
TrendDrawing Decimate(const std::deque<TrendSample>& samples, qint64 fromMs, qint64 toMs, int buckets);

} // namespace measure
