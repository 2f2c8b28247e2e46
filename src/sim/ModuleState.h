#pragma once
// What the simulated acquisition module holds: its bus address, and per channel the measured values,
// the stored serial-number table and the 1-Wire sensors that are physically attached.
// The state is read from a small hand-editable text file (docs/simulator.md); plain C++.

#include "serial/ModuleLayout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

inline constexpr std::uint8_t kBroadcastAddress = 0;
inline constexpr std::uint8_t kWildcardAddress = 250;
inline constexpr std::uint16_t kNotWired = 0xBAD2;
inline constexpr std::uint16_t kNotRecognised = 0xB492;

// A 1-Wire ROM code, family code first.
using Rom = std::array<std::uint8_t, serial::SerialSize>;

struct Channel {
    // Raw 16-bit measured values; index p - 1 holds position p.
    std::array<std::uint16_t, serial::PositionCount> values{};
    // Stored serial-number table; index p - 1 holds position p, all zero bytes = empty.
    std::array<Rom, serial::PositionCount> stored{};
    // Sensors on the wire, in the order a search finds them.
    std::vector<Rom> attached;
};

struct ModuleState {
    std::uint8_t address = 1;
    int turnaroundMs = 10;
    // Index c - 1 holds channel c.
    std::array<Channel, serial::ChannelCount> channels{};
};

// The raw value the module reports for a temperature in hundredths of a degree (negatives as raw - 65536).
std::uint16_t RawOfHundredths(int hundredths);

// A sensor's ROM code made up from its channel and index: family 0x28, bytes 5 and 6 zero, 1-Wire CRC last.
Rom GeneratedRom(int channel, int index);

// The state the simulator starts with when it is given no file.
std::string_view DefaultStateText();
ModuleState DefaultState();

// Reads a state description; on a mistake returns nothing and says where and what in `error`.
std::optional<ModuleState> ParseState(std::string_view text, std::string* error);
std::optional<ModuleState> LoadStateFile(const std::string& path, std::string* error);

} // namespace sim
