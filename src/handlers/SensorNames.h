#pragma once
// The names and offsets of sensors.csv in the value grid: each box of a named sensor shows the
// corrected value (raw + offset), says its alias to screen readers and shows alias, serial number,
// raw and corrected value in its tooltip. Without sensors.csv nothing changes. Mistakes of the
// file are named with their lines in one message at start; the rest of the file applies. Every other
// view of the values (alarms, trend, cable map) takes each decoded group from here, with its offsets,
// so that all of them show what the box shows.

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

signals:
    // Measurement's groupDecoded with the offset of each position (0 where sensors.csv names none).
    void groupCorrected(int address, int group, const std::vector<std::uint16_t>& raw, const std::vector<int>& offsets);

private:
    void name(int address, int group, const std::vector<std::uint16_t>& raw);

    WindowContext& m_window;
    sensors::SensorDirectory m_directory;
    std::vector<int> m_offsets; // reused for each group
};

// A box's tooltip for a named sensor: its place, alias, serial number, raw and corrected value.
QString SensorToolTip(int channel, int position, const sensors::Identity& identity, std::uint16_t raw);

} // namespace handlers
