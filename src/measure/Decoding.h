#pragma once
// The module's measurement read: the decoding of its answer into the texts the value boxes show. Plain C++ so that the command-line companion decodes exactly as the window does.

#include "serial/Frame.h"

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace measure {

// The two fault codes the module reports in place of a value, as signed values.
constexpr int NotWired = -17710;      // raw BAD2
constexpr int NotRecognised = -19310; // raw B492

// An answer shorter than this carries no value and is ignored altogether.
constexpr std::size_t MinimumAnswerSize = 6;

// Length of the answer to a read of `count` values: address, function, byte count, the values, checksum.
std::int16_t AnswerLength(std::uint8_t count);

// The raw value with the module's sign rule: above 40000 counts down from 65536, and 65535 is 0.
// Inline, as the next one: the trend chart runs both over every reading it redraws.
constexpr int SignedValue(std::uint16_t raw)
{
    if (raw == 65535)
        return 0;
    return raw > 40000 ? raw - 65536 : raw;
}

// Hundredths as "#0.00": at least one digit before the point, two after, a minus for negatives.
QString FormatHundredths(int hundredths);

enum class Fault { None, NotWired, NotRecognised };
// Which fault code a raw value is, if any. Compared after the sign step, as the module documents its codes.
constexpr Fault FaultOf(std::uint16_t raw)
{
    switch (SignedValue(raw)) {
    case NotWired: return Fault::NotWired;
    case NotRecognised: return Fault::NotRecognised;
    default: return Fault::None;
    }
}

// A raw value as files and the companion record it: the number in hundredths, or the word for a
// fault code in Chinese whatever the language of the interface, so that logs of every version and
// the companion's output read alike.
QString ValueText(std::uint16_t raw);

// The same as the window shows it: the fault words in the language of the interface.
QString ShownFaultWord(Fault fault);
QString ShownValueText(std::uint16_t raw);

// The shown texts of at most `count` values of an answer, value k taken from bytes 3 + 2k and 4 + 2k. A value
// counts only when two more bytes (the checksum) follow it, so a cut-off answer shows none of its tail.
std::vector<QString> DecodeValues(std::span<const std::uint8_t> answer, int count);

} // namespace measure
