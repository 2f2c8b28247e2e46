#pragma once
// The history of every sensor read, so that a sensor chosen for the trend chart shows its past at
// once. A full module read once a second is 1,600 readings a second, 138 million a day: each is
// kept in about half a byte. A group's readings are held in runs of up to RunLength cycles; within
// a run each position's values are differences from its previous one, most of them one 4-bit step
// (a sensor's value seldom moves more than 0.07 °C from one reading to the next). A run is dropped
// whole once its newest reading is older than the span kept.

#include "measure/Decoding.h"

#include <QtGlobal>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <vector>

namespace measure {

struct SensorKey;
class TrendHistory;

class TrendArchive {
public:
    static constexpr std::size_t RunLength = 256;

    // The raw values of one decoded group, value k being position k + 1 with offset k, read at `ms`.
    void append(qint64 ms, int address, int group, std::span<const std::uint16_t> raw, std::span<const int> offsets);
    // Whether each value of the group's last reading was suspect (the power-on value), by position - 1.
    std::span<const std::uint8_t> suspect(int group) const;
    // Drops the runs whose newest reading is before `fromMs`.
    void dropBefore(qint64 fromMs);
    // The sensor's readings from `fromMs` on, oldest first, appended to `history`.
    void read(const SensorKey& sensor, qint64 fromMs, TrendHistory& history) const;

    std::size_t readings() const;
    // The bytes its runs take on the heap, allocation overhead apart.
    std::size_t bytes() const;

private:
    struct Run {
        std::size_t positions = 0;
        std::vector<std::int16_t> offsets; // by position; empty when all are 0
        std::vector<qint64> times;
        std::vector<std::uint8_t> addresses;
        // While the run fills, each position's codes apart (with its count of 4-bit codes); once full,
        // all of them packed into `codes`, position p's from starts[p].
        std::vector<std::vector<std::uint8_t>> filling;
        std::vector<std::uint32_t> fillingNibbles;
        std::vector<std::uint8_t> codes;
        std::vector<std::uint32_t> starts;
        bool full() const { return times.size() >= RunLength; }
    };
    struct Group {
        std::deque<Run> runs;
        std::vector<std::uint16_t> previous; // by position: the last raw value of the open run
        std::vector<PowerOnWatch> watches;
        std::vector<std::uint8_t> suspect;
    };
    static void pack(Run& run);
    static bool sameOffsets(const Run& run, std::span<const int> offsets);

    std::map<int, Group> m_groups;
};

} // namespace measure
