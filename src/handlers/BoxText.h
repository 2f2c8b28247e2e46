#pragma once
// Turning the texts typed into the window's boxes into numbers and frame bytes.
// A text that is no number, or a byte outside 0..255, gives no value: nothing is ever sent from it.

#include <QString>
#include <cstdint>
#include <optional>

namespace handlers {

// The number of a text: read in the user's locale, blanks around it allowed, a fraction counts.
std::optional<double> NumberOfText(const QString& text);

// Rounded toward minus infinity (2.7 -> 2, -0.5 -> -1).
std::optional<double> IntegerPartOfText(const QString& text);

// Rounded to nearest, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
std::optional<double> RoundedOfText(const QString& text);

// The byte of the integer part, or nothing when it is not within 0..255.
std::optional<std::uint8_t> ByteOfIntegerPart(const QString& text);

// The byte rounded half to even, or nothing when it is not within 0..255.
std::optional<std::uint8_t> ByteRounded(const QString& text);

double RoundHalfEven(double value);

// The number formatted with at least two digits (1 -> "01", 123 -> "123");
// a text that is no number is returned unchanged.
QString TwoDigitForm(const QString& text);

} // namespace handlers
