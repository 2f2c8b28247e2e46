#pragma once
// limits.ini: the levels each sensor's readings are judged against. [defaults] applies to every
// sensor; [address.A], [address.A.channel.C] and [address.A.channel.C.position.P] override it key
// by key, the narrowest last. Keys: high, low (warning levels), high_critical, low_critical
// (critical levels), rise with rise_window (a rise of `rise` °C within the window: "7d", "1h",
// "90m", "30s" or plain seconds), hysteresis (°C back inside a level before its state is left)
// and delay_s (seconds a condition must hold before its state is entered).

#include <QString>
#include <QStringList>
#include <compare>
#include <map>
#include <optional>

namespace alarms {

// Where a sensor sits: the module's address, the channel (1 to 10), the position on the cable (1 to 160).
struct SensorKey {
    int address = 0;
    int channel = 0;
    int position = 0;
    auto operator<=>(const SensorKey&) const = default;
};

// The levels for one sensor once every section that covers it is applied.
struct LimitSet {
    std::optional<double> high;
    std::optional<double> low;
    std::optional<double> highCritical;
    std::optional<double> lowCritical;
    std::optional<double> rise;
    qint64 riseWindowS = 0;
    double hysteresis = 0.0;
    qint64 delayS = 0;
};

// What one section of the file sets; unset keys fall through to the wider sections.
struct PartialLimits {
    std::optional<double> high;
    std::optional<double> low;
    std::optional<double> highCritical;
    std::optional<double> lowCritical;
    std::optional<double> rise;
    std::optional<qint64> riseWindowS;
    std::optional<double> hysteresis;
    std::optional<qint64> delayS;
    bool operator==(const PartialLimits&) const = default;
};

// The sensors a section covers: 0 stands for every address, channel or position, so {0, 0, 0} is
// [defaults] and {12, 3, 0} is [address.12.channel.3].
struct Scope {
    int address = 0;
    int channel = 0;
    int position = 0;
    auto operator<=>(const Scope&) const = default;
};

struct Limits {
    std::map<Scope, PartialLimits> sections;

    bool isEmpty() const { return sections.empty(); }
    // [defaults], then the address's, the channel's and the position's sections.
    LimitSet forSensor(const SensorKey& key) const;
};

struct LimitsReading {
    std::optional<Limits> limits; // nothing when the file has any mistake
    QStringList errors;           // "FILE: line N: what is wrong", in the order of the lines
};

// Every mistake is reported with its line, all at once: an unknown section or key, a number that
// is not one, low above high (or a critical level inside its warning level) once the sections
// covering a sensor are applied, a negative hysteresis or delay, a rise window of zero or a rise
// without one.
LimitsReading ReadLimits(const QString& path);

// Writes the file whole (the window's limits dialog), sections in order, defaults first.
bool WriteLimits(const QString& path, const Limits& limits, QString* error);

} // namespace alarms
