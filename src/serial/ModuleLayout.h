#pragma once
// The module's capacity and the layout every answer shares, named once for everything that asks
// it, stores what it answers or simulates it.

#include <cstddef>

namespace serial {

// Ten channels, each a cable of up to 160 sensors.
inline constexpr int ChannelCount = 10;
inline constexpr int PositionCount = 160;

// A sensor's serial number: eight bytes, the family code first.
inline constexpr std::size_t SerialSize = 8;

// An answer's data begins after the address, the function code and the byte count (or the
// sub-function that stands in its place).
inline constexpr std::size_t FirstDataByte = 3;

} // namespace serial
