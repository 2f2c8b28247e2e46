#pragma once
// replacements.csv in the settings folder: one line per sensor replaced and verified, so that a
// position's history can be followed across its sensors.
//
//     "time","module","channel","position","old","new"
//     "2026-12-18T09:30:00.000+01:00",1,3,7,"28 1C 7A 5B 06 00 00 75","28 5C EC 1E 0F 16 03 9A"

#include <QDateTime>
#include <QString>

namespace sensors {

inline constexpr const char* ReplacementsFileName = "replacements.csv";

struct Replacement {
    QDateTime time;
    int address = 0;
    int channel = 0;
    int position = 0;
    QString oldSerial; // empty when the position held none
    QString newSerial;
};

// Appends the line, with the header first when the file is new.
bool AppendReplacement(const QString& path, const Replacement& replacement, QString* error = nullptr);

} // namespace sensors
