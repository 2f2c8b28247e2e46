#pragma once
// The module's measurement read: the decoding of its answer into the texts the value boxes show. Plain C++ so that the command-line companion decodes exactly as the window does.

#include "serial/Frame.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>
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

// The value the tool reports for a raw value: the module's hundredths plus the sensor's offset of
// sensors.csv (0 for a sensor it does not name); nothing for a fault code, which is never corrected.
// Every program and output that shows, judges, charts or counts a value takes it from here. Inline:
// the trend chart runs it over every reading it redraws.
constexpr std::optional<int> CorrectedHundredths(std::uint16_t raw, int offsetHundredths)
{
    if (FaultOf(raw) != Fault::None)
        return std::nullopt;
    return SignedValue(raw) + offsetHundredths;
}
// The offset of value k of a group whose offsets are `offsets` (value k's at k); 0 beyond them.
constexpr int OffsetAt(std::span<const int> offsets, std::size_t k)
{
    return k < offsets.size() ? offsets[k] : 0;
}
// As files and the companion write it: the corrected number, or the fault word unchanged.
QString CorrectedText(std::uint16_t raw, int offsetHundredths);

// The lowest and highest of a run of values in hundredths, and their sum for the mean: what every
// figure of a channel, a cable, a layer or a chart's series is made of.
struct Spread {
    qint64 values = 0;
    int minimum = 0; // only with values
    int maximum = 0;
    qint64 sum = 0;
    void add(int hundredths)
    {
        minimum = values ? std::min(minimum, hundredths) : hundredths;
        maximum = values ? std::max(maximum, hundredths) : hundredths;
        sum += hundredths;
        ++values;
    }
    double mean() const { return values ? double(sum) / double(values) : 0.0; }
};

// The lowest, the mean (rounded to hundredths) and the highest corrected value of one channel's
// reading; nothing when no position gave a value.
struct ChannelFigures {
    int minimum = 0;
    int mean = 0;
    int maximum = 0;
    bool operator==(const ChannelFigures&) const = default;
};
// Positions whose `leftOut` is set (a value judged suspect) count for none of them.
std::optional<ChannelFigures> FiguresOf(std::span<const std::uint16_t> raw, std::span<const int> offsets,
                                        std::span<const std::uint8_t> leftOut = {});

// The 1-Wire power-on value, 85.00 °C, is suspect from a sensor that was not wired or not recognised
// in its previous reading, or in its first reading, until it has come SuspectReadings times in a
// row. One watch per sensor, fed its every raw value; the judge and the trend history share it.
constexpr int PowerOnValue = 8500;
constexpr int SuspectReadings = 3;
class PowerOnWatch {
public:
    // True when this reading is a suspect value.
    constexpr bool take(std::uint16_t raw)
    {
        if (FaultOf(raw) != Fault::None) {
            m_afterFault = true;
            m_run = 0;
            return false;
        }
        if (SignedValue(raw) == PowerOnValue && (m_run > 0 || m_afterFault) && ++m_run < SuspectReadings)
            return true;
        m_run = 0;
        m_afterFault = false;
        return false;
    }

private:
    bool m_afterFault = true; // no value yet since the start or since a fault word
    std::uint8_t m_run = 0;   // 85.00s in a row while suspect
};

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
