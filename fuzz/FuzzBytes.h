#pragma once
// Takes a fuzz input apart into the pieces a target needs: single bytes, then chunks of a
// length the input gives, then the rest.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

class FuzzBytes {
public:
    FuzzBytes(const std::uint8_t* data, std::size_t size)
        : m_rest(data, size)
    {
    }

    bool empty() const { return m_rest.empty(); }

    // 0 once the input is used up.
    std::uint8_t byte()
    {
        if (m_rest.empty())
            return 0;
        const std::uint8_t b = m_rest.front();
        m_rest = m_rest.subspan(1);
        return b;
    }

    // A chunk whose length (up to 255) the input names first.
    std::span<const std::uint8_t> chunk()
    {
        return take(byte());
    }

    std::span<const std::uint8_t> take(std::size_t length)
    {
        const auto taken = m_rest.first(std::min(length, m_rest.size()));
        m_rest = m_rest.subspan(taken.size());
        return taken;
    }

    std::span<const std::uint8_t> rest() { return take(m_rest.size()); }

private:
    std::span<const std::uint8_t> m_rest;
};
