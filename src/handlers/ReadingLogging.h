#pragma once
// The log of readings: pressing "记录" down asks for a CSV file, and every group decoded from then on
// is appended to it until the button is released. A file that cannot be written stops the logging
// with a message that does not wait for its OK; the measurement goes on. "每天新文件" is read when
// the logging starts and held while it runs.

#include "measure/ReadingLog.h"
#include "sensors/SensorDirectory.h"

#include <QDateTime>
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace handlers {

struct WindowContext;

class Measurement;

class ReadingLogging : public QObject {
    Q_OBJECT
public:
    ReadingLogging(WindowContext& window, Measurement& measurement);

    // The log being written, if any.
    const measure::ReadingLog* log() const { return m_log ? &*m_log : nullptr; }

    void LogToggled(bool down); // Click of cmdLog

    // Where the time of each reading comes from; the system clock unless a test or benchmark says otherwise.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    void add(int address, int group, const std::vector<std::uint16_t>& raw);
    void stop();

    WindowContext& m_window;
    std::optional<measure::ReadingLog> m_log;
    // Read when the logging starts: with sensors named, each line also has the alias and the corrected value.
    std::optional<sensors::SensorDirectory> m_sensors;
    QString m_idleToolTip;
    std::function<QDateTime()> m_clock = &QDateTime::currentDateTime;
};

} // namespace handlers
