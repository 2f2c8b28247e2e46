#include "monitor/FrameRing.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace monitor {

namespace {

std::uint8_t Kind(const Frame& frame)
{
    return static_cast<std::uint8_t>(std::uint8_t(frame.direction) | std::uint8_t(frame.role) << 1
                                     | std::uint8_t(frame.checksum) << 4);
}

} // namespace

FrameRing::FrameRing(std::size_t capacity)
    : m_capacity(std::clamp(capacity, MinCapacity, MaxCapacity))
{
}

void FrameRing::setCapacity(std::size_t capacity)
{
    capacity = std::clamp(capacity, MinCapacity, MaxCapacity);
    while (m_count > capacity)
        dropOldest();
    linearize();
    m_capacity = capacity;
    if (m_records.capacity() > capacity)
        m_records.shrink_to_fit();
}

void FrameRing::linearize()
{
    std::rotate(m_records.begin(), m_records.begin() + static_cast<std::ptrdiff_t>(m_start), m_records.end());
    m_records.resize(m_count);
    m_start = 0;
}

void FrameRing::clear()
{
    m_records = {};
    m_blocks.clear();
    m_start = m_count = 0;
    m_firstNumber = 0;
    m_firstBlock = m_writePosition / BlockSize + 1;
    m_oldestPosition = m_writePosition = m_firstBlock * BlockSize;
}

void FrameRing::append(const Frame& frame)
{
    if (m_count > 0 && frame.number != m_firstNumber + m_count)
        clear();
    if (m_count == m_capacity)
        dropOldest();
    if (m_count == 0) {
        m_firstNumber = frame.number;
        m_wallBaseMs = frame.wallMs - frame.monoUs / 1000;
    }

    const std::size_t length = std::min<std::size_t>(frame.bytes.size(), std::numeric_limits<std::uint16_t>::max());
    // A frame never spans two blocks.
    if (m_writePosition % BlockSize + length > BlockSize)
        m_writePosition = (m_writePosition / BlockSize + 1) * BlockSize;
    const std::uint64_t block = m_writePosition / BlockSize;
    while (m_firstBlock + m_blocks.size() <= block) {
        if (m_blocks.empty())
            m_firstBlock = block;
        m_blocks.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(BlockSize));
    }
    if (length > 0)
        std::memcpy(m_blocks[block - m_firstBlock].get() + m_writePosition % BlockSize, frame.bytes.data(), length);
    if (m_count == 0)
        m_oldestPosition = m_writePosition;

    const std::uint64_t back = frame.answers && frame.answers < frame.number ? frame.number - frame.answers : 0;
    const std::int64_t wallOffset = frame.wallMs - frame.monoUs / 1000 - m_wallBaseMs;
    const Record r{frame.monoUs,
                   static_cast<std::uint32_t>(m_writePosition),
                   static_cast<std::int32_t>(std::clamp<std::int64_t>(wallOffset, std::numeric_limits<std::int32_t>::min(),
                                                                      std::numeric_limits<std::int32_t>::max())),
                   static_cast<std::uint32_t>(std::min<std::uint64_t>(back, std::numeric_limits<std::uint32_t>::max())),
                   static_cast<std::uint16_t>(length),
                   Kind(frame),
                   0};
    m_writePosition += length;
    if (m_records.size() < m_capacity) {
        if (m_records.capacity() < m_capacity && m_records.size() == m_records.capacity())
            m_records.reserve(std::min(m_capacity, std::max<std::size_t>(1024, m_records.size() * 2)));
        m_records.push_back(r);
    } else {
        m_records[(m_start + m_count) % m_capacity] = r;
    }
    ++m_count;
}

void FrameRing::dropOldest()
{
    m_start = (m_start + 1) % m_records.size();
    --m_count;
    ++m_firstNumber;
    if (m_count == 0) {
        clear();
        return;
    }
    m_oldestPosition = positionOf(record(0));
    const std::uint64_t block = m_oldestPosition / BlockSize;
    while (m_firstBlock < block) {
        m_blocks.pop_front();
        ++m_firstBlock;
    }
}

const FrameRing::Record& FrameRing::record(std::size_t index) const
{
    return m_records[(m_start + index) % m_records.size()];
}

std::uint64_t FrameRing::positionOf(const Record& r) const
{
    // Every kept frame starts within 4 GiB after the oldest one.
    return m_oldestPosition + static_cast<std::uint32_t>(r.position - static_cast<std::uint32_t>(m_oldestPosition));
}

std::span<const std::uint8_t> FrameRing::bytesAt(std::size_t index) const
{
    const Record& r = record(index);
    const std::uint64_t position = positionOf(r);
    return {m_blocks[position / BlockSize - m_firstBlock].get() + position % BlockSize, r.length};
}

Frame FrameRing::at(std::size_t index) const
{
    const Record& r = record(index);
    Frame frame;
    frame.number = m_firstNumber + index;
    frame.monoUs = r.monoUs;
    frame.wallMs = m_wallBaseMs + r.wallOffsetMs + r.monoUs / 1000;
    frame.direction = Direction(r.kind & 0x1);
    frame.role = Role(r.kind >> 1 & 0x7);
    frame.checksum = Checksum(r.kind >> 4 & 0x3);
    const auto bytes = bytesAt(index);
    frame.bytes.assign(bytes.begin(), bytes.end());
    if (r.answersBack) {
        frame.answers = frame.number - r.answersBack;
        if (r.answersBack <= index) {
            const std::size_t asked = index - r.answersBack;
            frame.latencyUs = r.monoUs - record(asked).monoUs;
            const auto request = bytesAt(asked);
            frame.request.assign(request.begin(), request.end());
        }
    }
    return frame;
}

std::size_t FrameRing::memoryBytes() const
{
    return m_records.capacity() * sizeof(Record) + m_blocks.size() * BlockSize;
}

} // namespace monitor
