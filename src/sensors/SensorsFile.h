#pragma once
// sensors.csv in the settings folder: names and offsets of sensors, keyed by serial number.
//
//     serial,alias,offset
//     28 1C 7A 5B 06 00 00 75,north wall 2 m,-0.30
//
// One sensor a line: its serial number (eight hexadecimal bytes, with or without spaces), an alias
// and an offset in °C with at most two decimals (empty: 0). The reported value is the raw one plus
// the offset (measure::CorrectedHundredths, for every program and output): a sensor that reads 20.30
// where a reference thermometer shows 20.00 gets -0.30. The fault words ("未接线", "未识别") are
// never corrected. A line with a mistake is named with its
// number and left out; the rest applies. No file: no aliases, no offsets.

#include "serial/Protocol.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace sensors {

inline constexpr const char* SensorsFileName = "sensors.csv";

struct Sensor {
    QString alias;
    int offsetHundredths = 0;
};

struct SensorsReading {
    // Keyed by the serial number as the module gives it ("28 1C 7A 5B 06 00 00 75").
    QHash<QString, Sensor> sensors;
    // "sensors.csv: line 4: ..." for each line left out, in English (the companion's words).
    QStringList errors;
};

// Eight hexadecimal bytes, separated by single spaces or not at all, as the module's upper-case
// text; nothing for anything else.
std::optional<QString> NormalSerial(const QString& text);

// The bytes of such a text.
std::optional<serial::SerialNumber> SerialBytes(const QString& text);

// `name` is how the errors name the file.
SensorsReading ParseSensors(const QByteArray& text, const QString& name);
// A file that does not exist reads as no sensors and no errors.
SensorsReading ReadSensorsFile(const QString& path);

// The offset as it is written: "+0.25", "-0.30", "0.00".
QString OffsetText(int offsetHundredths);

} // namespace sensors
