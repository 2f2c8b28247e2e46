#pragma once
// Request and answer frames of the module's MODBUS-RTU style protocol: checksum and hex text.
// Plain C++ so that the simulated module and the command-line companion share it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace serial {

using Bytes = std::vector<std::uint8_t>;

// Result of the last checksum, as the window keeps it: low part an integer, high part a byte.
struct CrcBytes {
    int Low = 0;
    std::uint8_t High = 0;
};

// CRC-16/MODBUS over bytes 0..lastIndex (a negative index covers nothing and gives FF FF).
CrcBytes Crc16(std::span<const std::uint8_t> frame, int lastIndex);

// Appends the checksum of everything in the frame, low byte first.
void AppendCrc(Bytes& frame);

// True when the last two bytes are the checksum of the bytes before them.
bool HasValidCrc(std::span<const std::uint8_t> frame);

// Two upper-case hex digits.
std::string FormatHex(std::uint8_t value);

// Each byte as two hex digits followed by a space ("01 03 " ...), as the command box shows a frame.
std::string CommandText(std::span<const std::uint8_t> frame);

// Each byte as a space followed by two hex digits (" 01 03" ...), as the status box echoes an answer.
std::string EchoText(std::span<const std::uint8_t> answer);

// Eight bytes as the serial-number text "28 FF 64 1E 0F 16 03 9A".
std::string SerialText(std::span<const std::uint8_t> eightBytes);

} // namespace serial
