#pragma once
// Which sensor sits at a position, and what sensors.csv says of it: the known stored lists
// (known-serials.csv) joined with the names and offsets, both from the settings folder. The known
// lists are read again when their file has changed, so a stored list read elsewhere counts at once.

#include "sensors/KnownSerials.h"
#include "sensors/SensorsFile.h"

#include <QDateTime>
#include <optional>

namespace sensors {

struct Identity {
    QString serial;
    Sensor sensor;
};

class SensorDirectory {
public:
    explicit SensorDirectory(const QString& settingsFolder);

    // Reads both files; the mistakes of sensors.csv, each with its line.
    QStringList load();
    // True when sensors.csv names no sensor: then nothing is named or corrected.
    bool isEmpty() const { return m_sensors.isEmpty(); }
    const QHash<QString, Sensor>& sensors() const { return m_sensors; }

    // Reads the known lists again when their file has changed since: once per reading, not per position.
    void refreshKnown();

    // The sensor sensors.csv names at the position, by the stored list last read; nothing when the
    // position's serial number is unknown or not named.
    std::optional<Identity> at(int address, int channel, int position) const;
    // The serial number the stored list last read holds at the position; empty when unknown.
    QString serialAt(int address, int channel, int position) const { return m_known.at(address, channel, position); }

private:
    QString m_sensorsPath;
    KnownSerials m_known;
    QDateTime m_knownTime;
    QHash<QString, Sensor> m_sensors;
};

// The reading log's two added columns while sensors.csv names sensors ("alias", "corrected"), and
// their fields for a position: both empty where no sensor is named, the corrected value empty for a
// fault word. The window's log and `read --format csv` write them alike, and the report reads them.
QStringList LogColumnNames();
QStringList LogColumns(const std::optional<Identity>& identity, std::uint16_t raw);

} // namespace sensors
