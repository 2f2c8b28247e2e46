#pragma once
// The recorded frames, oldest first, at most `capacity` of them: a full ring drops its oldest frame for
// each new one, so a week of cycles keeps memory bounded. A frame takes 24 bytes plus its own bytes,
// which are packed into 64 KiB blocks that are freed as the frames in them are dropped.

#include "monitor/TrafficFrame.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace monitor {

class FrameRing {
public:
    static constexpr std::size_t DefaultCapacity = 100'000;
    static constexpr std::size_t MinCapacity = 1'000;
    static constexpr std::size_t MaxCapacity = 1'000'000;

    explicit FrameRing(std::size_t capacity = DefaultCapacity);

    // Drops the oldest frames when fewer are allowed than are kept.
    void setCapacity(std::size_t capacity);
    std::size_t capacity() const { return m_capacity; }

    // Frames must come in the order of their numbers.
    void append(const Frame& frame);
    void clear();

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // The number of the oldest frame kept; after it they follow one by one.
    std::uint64_t firstNumber() const { return m_firstNumber; }
    // Whether the frame with this number is still kept.
    bool holds(std::uint64_t number) const { return number >= m_firstNumber && number - m_firstNumber < m_count; }

    // Frame `index` (0 is the oldest), with the bytes of its request while that request is kept.
    Frame at(std::size_t index) const;
    std::span<const std::uint8_t> bytesAt(std::size_t index) const;

    // Memory in use for the frames and their bytes.
    std::size_t memoryBytes() const;

private:
    // The wall-clock time is kept as its distance from the monotonic clock, which stays the same
    // unless the system's clock is set; the time between request and answer follows from the request's
    // monotonic time.
    struct Record {
        std::int64_t monoUs;
        std::uint32_t position;    // low 32 bits of where its bytes start
        std::int32_t wallOffsetMs; // wall clock less monotonic clock, less m_wallBaseMs
        std::uint32_t answersBack; // how many frames earlier its request is; 0 for none
        std::uint16_t length;
        std::uint8_t kind; // direction, role, checksum
        std::uint8_t unused;
    };
    static_assert(sizeof(Record) == 24);

    const Record& record(std::size_t index) const;
    std::uint64_t positionOf(const Record& r) const;
    void dropOldest();
    void linearize();

    std::size_t m_capacity;
    std::vector<Record> m_records;
    std::size_t m_start = 0; // index of the oldest record once the ring has wrapped
    std::size_t m_count = 0;
    std::uint64_t m_firstNumber = 0;
    std::int64_t m_wallBaseMs = 0;

    static constexpr std::size_t BlockSize = 64 * 1024;
    std::deque<std::unique_ptr<std::uint8_t[]>> m_blocks;
    std::uint64_t m_firstBlock = 0; // block number of m_blocks.front()
    std::uint64_t m_oldestPosition = 0;
    std::uint64_t m_writePosition = 0;
};

} // namespace monitor
