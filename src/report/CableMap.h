#pragma once
// The last reading of every sensor of one module, laid out as its cables (channels) and layers (the
// same position across cables), with the statistics an operator looks at first: per cable, per layer,
// the module's, and the hot spots. Fault words, silent sensors and suspect values (the 1-Wire power-on
// value, as the judge says) are counted, never averaged, nor taken for the colour scale. One
// piece of code for the window's cable view, its report and the companion's report from a log.

#include "alarms/Judge.h"
#include "measure/Decoding.h"

#include <QDateTime>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace report {

enum class CellKind {
    NotRead, // no reading of this position in the cycle
    Value,
    Fault,   // the module's "未接线" or "未识别"
    Silent,  // asked for, but no answer or an answer refused
};

struct Cell {
    CellKind kind = CellKind::NotRead;
    std::uint16_t raw = 0; // for Value and Fault
    int offset = 0;        // hundredths, of sensors.csv: a value is shown as raw + offset
    alarms::State state = alarms::State::Normal;
    alarms::Severity severity = alarms::Severity::None;
    // Hundredths of a degree, corrected; only for a value.
    int hundredths() const;
    // A value the figures and the scale take: a value the judge does not hold suspect.
    bool plausible() const { return kind == CellKind::Value && state != alarms::State::Suspect; }
};

// An active alarm as the report lists it.
struct ActiveAlarm {
    alarms::SensorKey key;
    alarms::Status status;
};

class CableMap {
public:
    CableMap() = default;
    CableMap(int address, int channels, int positions);

    int address() const { return m_address; }
    int channels() const { return m_channels; }
    int positions() const { return m_positions; }
    // Grows the map to at least this size, keeping what it holds.
    void extend(int channels, int positions);

    // Channel and position from 1; nothing outside the map.
    const Cell* cell(int channel, int position) const;
    Cell* cell(int channel, int position);
    // A channel with no reading at all in the cycle.
    bool channelRead(int channel) const;

    // The reading of one channel, value k at position k + 1 with offset k (none beyond the offsets):
    // the positions beyond it stay as they were.
    void setValues(int channel, const std::vector<std::uint16_t>& raw, std::span<const int> offsets = {});
    void setValue(int channel, int position, std::uint16_t raw, int offset = 0);
    // Positions 1..count of the channel were asked for and gave nothing.
    void setSilent(int channel, int count);

    QDateTime time;                  // of the newest reading in the map
    std::vector<ActiveAlarm> alarms; // active at that time, in key order
    int damagedLines = 0;            // of the log it was read from

private:
    int m_address = 0;
    int m_channels = 0;
    int m_positions = 0;
    std::vector<Cell> m_cells; // channel-major
};

// Over a set of cells: the values' extremes and mean, the others counted.
struct Summary : measure::Spread { // hundredths
    int suspect = 0;
    int faults = 0;
    int silent = 0;
    int notRead = 0;
    void add(const Cell& cell);
};

struct HotSpot {
    int channel = 0;
    int position = 0;
    int value = 0;          // hundredths
    double layerMean = 0.0; // hundredths
};

struct Statistics {
    std::vector<Summary> cables; // index channel - 1
    std::vector<Summary> layers; // index position - 1
    Summary module;
    std::vector<HotSpot> hotSpots; // by channel, then position
};

constexpr int DefaultHotSpotMargin = 300; // hundredths: 3 °C

// A hot spot is a value more than `marginHundredths` above the mean of its layer (itself included).
Statistics ComputeStatistics(const CableMap& map, int marginHundredths = DefaultHotSpotMargin);

// The temperature scale of the colours, in hundredths, low below high.
struct Scale {
    int low = 0;
    int high = 100;
    bool operator==(const Scale&) const = default;
};

// From the warning levels when the limits set them for the map's sensors (the lowest low, the highest
// high; a level on one side only takes the other end from the data), else from the data: the values
// the statistics take, so that one power-on 85.00 does not darken the whole map; a degree
// wide at least, so that an even map still has a scale.
Scale ChooseScale(const CableMap& map, const Statistics& statistics, const alarms::Limits& limits);

// Where a value sits on the scale, 0 at its low end and 1 at its high end; beyond the ends, the end.
double ScalePosition(const Scale& scale, int hundredths);

} // namespace report
