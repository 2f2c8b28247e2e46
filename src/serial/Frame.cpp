#include "serial/Frame.h"

namespace serial {

CrcBytes Crc16(std::span<const std::uint8_t> frame, int lastIndex)
{
    std::uint16_t reg = 0xFFFF;
    for (int i = 0; i <= lastIndex && i < static_cast<int>(frame.size()); ++i) {
        reg ^= frame[static_cast<std::size_t>(i)];
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? static_cast<std::uint16_t>((reg >> 1) ^ 0xA001) : static_cast<std::uint16_t>(reg >> 1);
    }
    return {reg & 0xFF, static_cast<std::uint8_t>(reg >> 8)};
}

void AppendCrc(Bytes& frame)
{
    const CrcBytes crc = Crc16(frame, static_cast<int>(frame.size()) - 1);
    frame.push_back(static_cast<std::uint8_t>(crc.Low));
    frame.push_back(crc.High);
}

bool HasValidCrc(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 3)
        return false;
    const CrcBytes crc = Crc16(frame, static_cast<int>(frame.size()) - 3);
    return frame[frame.size() - 2] == crc.Low && frame[frame.size() - 1] == crc.High;
}

std::string FormatHex(std::uint8_t value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    return {digits[value / 16], digits[value % 16]};
}

std::string CommandText(std::span<const std::uint8_t> frame)
{
    std::string text;
    text.reserve(frame.size() * 3);
    for (std::uint8_t b : frame)
        text += FormatHex(b) + ' ';
    return text;
}

std::string EchoText(std::span<const std::uint8_t> answer)
{
    std::string text;
    text.reserve(answer.size() * 3);
    for (std::uint8_t b : answer)
        text += ' ' + FormatHex(b);
    return text;
}

std::string SerialText(std::span<const std::uint8_t> eightBytes)
{
    std::string text;
    for (std::size_t i = 0; i < eightBytes.size(); ++i) {
        if (i)
            text += ' ';
        text += FormatHex(eightBytes[i]);
    }
    return text;
}

} // namespace serial
