#include "handlers/BoxText.h"

#include <QLocale>
#include <cmath>

namespace handlers {

std::optional<double> NumberOfText(const QString& text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> IntegerPartOfText(const QString& text)
{
    const auto number = NumberOfText(text);
    if (!number)
        return std::nullopt;
    return std::floor(*number);
}

double RoundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5)
        return floor;
    if (diff > 0.5)
        return floor + 1;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

std::optional<double> RoundedOfText(const QString& text)
{
    const auto number = NumberOfText(text);
    if (!number)
        return std::nullopt;
    return RoundHalfEven(*number);
}

static std::optional<std::uint8_t> asByte(std::optional<double> value)
{
    if (!value || *value < 0 || *value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

std::optional<std::uint8_t> ByteOfIntegerPart(const QString& text)
{
    return asByte(IntegerPartOfText(text));
}

std::optional<std::uint8_t> ByteRounded(const QString& text)
{
    return asByte(RoundedOfText(text));
}

QString TwoDigitForm(const QString& text)
{
    const auto number = NumberOfText(text);
    if (!number)
        return text;
    // The "00" number format: rounded half away from zero, at least two digits.
    const double rounded = std::round(*number) + 0.0;
    const QString digits = QString::number(std::fabs(rounded), 'f', 0).rightJustified(2, QLatin1Char('0'));
    return rounded < 0 ? QLatin1Char('-') + digits : digits;
}

} // namespace handlers
