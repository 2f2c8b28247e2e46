#pragma once
// The names and offsets of sensors.csv in the value grid: each box of a named sensor shows the
// corrected value (raw + offset), says its alias to screen readers and shows alias, serial number,
// raw and corrected value in its tooltip. Without sensors.csv nothing changes. Mistakes of the
// file are named with their lines in one message at start; the rest of the file applies.

#include "sensors/SensorDirectory.h"

#include <QObject>
#include <cstdint>
#include <vector>

namespace handlers {

struct WindowContext;
class Measurement;

class SensorNames : public QObject {
    Q_OBJECT
public:
    SensorNames(WindowContext& window, Measurement& measurement);

    // Reads sensors.csv and the known stored lists again.
    void Load();
    // Who sits where, for the other views of a sensor.
    const sensors::SensorDirectory& directory() const { return m_directory; }

private:
    void name(int address, int group, const std::vector<std::uint16_t>& raw);

    WindowContext& m_window;
    sensors::SensorDirectory m_directory;
};

// A box's tooltip for a named sensor: alias, serial number, raw and corrected value.
QString SensorToolTip(const sensors::Identity& identity, std::uint16_t raw);

} // namespace handlers
