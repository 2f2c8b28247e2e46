#include "measure/Decoding.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace measure {

std::int16_t AnswerLength(std::uint8_t count)
{
    return static_cast<std::int16_t>(2 * count + 5);
}

QString FormatHundredths(int hundredths)
{
    const int magnitude = std::abs(hundredths);
    QString text = hundredths < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 100);
    text += QLatin1Char('.');
    text += QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
    return text;
}

namespace {

// The fault words in the source language; nothing for a value.
const char* FaultWord(Fault fault)
{
    switch (fault) {
    case Fault::NotWired: return QT_TRANSLATE_NOOP("measure", "未接线");
    case Fault::NotRecognised: return QT_TRANSLATE_NOOP("measure", "未识别");
    case Fault::None: break;
    }
    return nullptr;
}

} // namespace

QString ValueText(std::uint16_t raw)
{
    const char* word = FaultWord(FaultOf(raw));
    return word ? QString::fromUtf8(word) : FormatHundredths(SignedValue(raw));
}

QString ShownFaultWord(Fault fault)
{
    return QCoreApplication::translate("measure", FaultWord(fault));
}

QString ShownValueText(std::uint16_t raw)
{
    const Fault fault = FaultOf(raw);
    return fault == Fault::None ? FormatHundredths(SignedValue(raw)) : ShownFaultWord(fault);
}

QString CorrectedText(std::uint16_t raw, int offsetHundredths)
{
    const auto corrected = CorrectedHundredths(raw, offsetHundredths);
    return corrected ? FormatHundredths(*corrected) : ValueText(raw);
}

std::optional<ChannelFigures> FiguresOf(std::span<const std::uint16_t> raw, std::span<const int> offsets,
                                        std::span<const std::uint8_t> leftOut)
{
    Spread spread;
    for (std::size_t k = 0; k < raw.size(); ++k) {
        const auto v = CorrectedHundredths(raw[k], OffsetAt(offsets, k));
        if (v && !(k < leftOut.size() && leftOut[k]))
            spread.add(*v);
    }
    if (!spread.values)
        return std::nullopt;
    return ChannelFigures{spread.minimum, int(std::lround(spread.mean())), spread.maximum};
}

std::vector<QString> DecodeValues(std::span<const std::uint8_t> answer, int count)
{
    if (answer.size() < MinimumAnswerSize || count <= 0)
        return {};
    // Value k needs bytes up to 4 + 2k and two more after them: 2k + 7 bytes in all.
    const std::size_t complete = (answer.size() - 5) / 2;
    const std::size_t n = std::min(complete, static_cast<std::size_t>(count));
    std::vector<QString> texts;
    texts.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = 3 + 2 * k;
        texts.push_back(ShownValueText(static_cast<std::uint16_t>(answer[i] << 8 | answer[i + 1])));
    }
    return texts;
}

} // namespace measure
