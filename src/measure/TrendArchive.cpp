#include "measure/TrendArchive.h"

#include "measure/TrendStore.h"

#include <algorithm>
#include <optional>

namespace measure {

namespace {

// The codes of one value, in 4-bit steps: 0 to 14 a difference of -7 to +7 from the previous
// value; 15 and then a byte: a difference of -126 to +127, or Absolute (with Suspect added for a
// suspect value) and the raw value in four steps, highest first. A run's first value is absolute.
constexpr int SmallStep = 7;
constexpr std::uint8_t Escape = 15;
constexpr std::uint8_t Absolute = 0x80;
constexpr std::uint8_t Suspect = 1;
constexpr int ByteLow = -126, ByteHigh = 127; // int8 -128 and -127 are Absolute's

void PutNibble(std::vector<std::uint8_t>& bytes, std::uint32_t& nibbles, std::uint8_t code)
{
    if (nibbles % 2 == 0)
        bytes.push_back(std::uint8_t(code << 4));
    else
        bytes.back() |= code;
    ++nibbles;
}

void Encode(std::vector<std::uint8_t>& bytes, std::uint32_t& nibbles, std::optional<std::uint16_t> previous,
            std::uint16_t raw, bool suspect)
{
    const int step = previous ? int(std::int16_t(std::uint16_t(raw - *previous))) : 0;
    if (previous && !suspect && step >= -SmallStep && step <= SmallStep) {
        PutNibble(bytes, nibbles, std::uint8_t(step + SmallStep));
        return;
    }
    PutNibble(bytes, nibbles, Escape);
    const bool small = previous && !suspect && step >= ByteLow && step <= ByteHigh;
    const std::uint8_t byte = small ? std::uint8_t(std::int8_t(step)) : std::uint8_t(Absolute | (suspect ? Suspect : 0));
    PutNibble(bytes, nibbles, byte >> 4);
    PutNibble(bytes, nibbles, byte & 0xF);
    if (small)
        return;
    for (int shift = 12; shift >= 0; shift -= 4)
        PutNibble(bytes, nibbles, std::uint8_t((raw >> shift) & 0xF));
}

class Decoder {
public:
    explicit Decoder(const std::uint8_t* bytes) : m_bytes(bytes) {}

    // The next value; `suspect` says whether it was stored as suspect.
    std::uint16_t next(bool& suspect)
    {
        suspect = false;
        const std::uint8_t code = nibble();
        if (code != Escape)
            return m_value = std::uint16_t(m_value + code - SmallStep);
        const std::uint8_t byte = std::uint8_t(nibble() << 4 | nibble());
        if ((byte & ~Suspect) != Absolute)
            return m_value = std::uint16_t(m_value + std::int8_t(byte));
        suspect = byte & Suspect;
        std::uint16_t raw = 0;
        for (int k = 0; k < 4; ++k)
            raw = std::uint16_t(raw << 4 | nibble());
        return m_value = raw;
    }

private:
    std::uint8_t nibble()
    {
        const std::uint8_t byte = m_bytes[m_at / 2];
        return (m_at++ % 2 == 0 ? byte >> 4 : byte) & 0xF;
    }

    const std::uint8_t* m_bytes;
    std::size_t m_at = 0;
    std::uint16_t m_value = 0;
};

template <typename T>
std::size_t HeapBytes(const std::vector<T>& v)
{
    return v.capacity() * sizeof(T);
}

} // namespace

bool TrendArchive::sameOffsets(const Run& run, std::span<const int> offsets)
{
    for (std::size_t k = 0; k < run.positions; ++k)
        if (OffsetAt(offsets, k) != (run.offsets.empty() ? 0 : run.offsets[k]))
            return false;
    return true;
}

void TrendArchive::pack(Run& run)
{
    if (run.filling.empty())
        return;
    std::size_t total = 0;
    for (const auto& codes : run.filling)
        total += codes.size();
    run.codes.reserve(total);
    run.starts.reserve(run.positions);
    for (const auto& codes : run.filling) {
        run.starts.push_back(std::uint32_t(run.codes.size()));
        run.codes.insert(run.codes.end(), codes.begin(), codes.end());
    }
    // Swapped out, not cleared: a cleared vector keeps its room.
    std::vector<std::vector<std::uint8_t>>().swap(run.filling);
    std::vector<std::uint32_t>().swap(run.fillingNibbles);
    run.times.shrink_to_fit();
    run.addresses.shrink_to_fit();
}

void TrendArchive::append(qint64 ms, int address, int group, std::span<const std::uint16_t> raw,
                          std::span<const int> offsets)
{
    Group& g = m_groups[group];
    const std::size_t n = raw.size();
    if (g.watches.size() < n)
        g.watches.resize(n);
    g.suspect.assign(n, 0);
    for (std::size_t k = 0; k < n; ++k)
        g.suspect[k] = g.watches[k].take(raw[k]);
    if (n == 0)
        return;

    if (g.runs.empty() || g.runs.back().full() || g.runs.back().positions != n || !sameOffsets(g.runs.back(), offsets)) {
        if (!g.runs.empty())
            pack(g.runs.back());
        Run& run = g.runs.emplace_back();
        run.positions = n;
        if (std::any_of(offsets.begin(), offsets.end(), [](int offset) { return offset != 0; }))
            for (std::size_t k = 0; k < n; ++k)
                run.offsets.push_back(std::int16_t(OffsetAt(offsets, k)));
        run.times.reserve(RunLength);
        run.addresses.reserve(RunLength);
        run.filling.resize(n);
        run.fillingNibbles.assign(n, 0);
    }
    Run& run = g.runs.back();
    const bool first = run.times.empty();
    run.times.push_back(ms);
    run.addresses.push_back(std::uint8_t(address));
    for (std::size_t k = 0; k < n; ++k)
        Encode(run.filling[k], run.fillingNibbles[k], first ? std::nullopt : std::optional(g.previous[k]), raw[k], g.suspect[k]);
    g.previous.assign(raw.begin(), raw.end());
    if (run.full())
        pack(run);
}

std::span<const std::uint8_t> TrendArchive::suspect(int group) const
{
    const auto found = m_groups.find(group);
    return found == m_groups.end() ? std::span<const std::uint8_t>{} : found->second.suspect;
}

void TrendArchive::dropBefore(qint64 fromMs)
{
    for (auto& [number, g] : m_groups)
        while (!g.runs.empty() && g.runs.front().times.back() < fromMs)
            g.runs.pop_front();
}

void TrendArchive::read(const SensorKey& sensor, qint64 fromMs, TrendHistory& history) const
{
    const auto found = m_groups.find(sensor.group);
    if (found == m_groups.end() || sensor.position < 1)
        return;
    const auto p = std::size_t(sensor.position - 1);
    for (const Run& run : found->second.runs) {
        if (p >= run.positions || run.times.back() < fromMs)
            continue;
        Decoder decoder(run.filling.empty() ? run.codes.data() + run.starts[p] : run.filling[p].data());
        const auto offset = std::int16_t(run.offsets.empty() ? 0 : run.offsets[p]);
        for (std::size_t i = 0; i < run.times.size(); ++i) {
            bool suspect = false;
            const std::uint16_t raw = decoder.next(suspect);
            if (run.times[i] >= fromMs)
                history.push_back({run.times[i], raw, run.addresses[i], offset, suspect});
        }
    }
}

std::size_t TrendArchive::readings() const
{
    std::size_t count = 0;
    for (const auto& [number, g] : m_groups)
        for (const Run& run : g.runs)
            count += run.times.size() * run.positions;
    return count;
}

std::size_t TrendArchive::bytes() const
{
    std::size_t total = 0;
    for (const auto& [number, g] : m_groups) {
        total += HeapBytes(g.previous) + HeapBytes(g.watches) + HeapBytes(g.suspect);
        for (const Run& run : g.runs) {
            total += sizeof(Run) + HeapBytes(run.offsets) + HeapBytes(run.times) + HeapBytes(run.addresses)
                     + HeapBytes(run.filling) + HeapBytes(run.fillingNibbles) + HeapBytes(run.codes) + HeapBytes(run.starts);
            for (const auto& codes : run.filling)
                total += HeapBytes(codes);
        }
    }
    return total;
}

} // namespace measure
