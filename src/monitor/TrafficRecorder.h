#pragma once
// The recorder below the serial control: stamps every chunk written to or read from the line with the
// monotonic and the wall-clock time, cuts them into frames and hands each frame on as it is complete.
// A frame that stops without a known end is closed once the line has been silent.

#include "monitor/FrameSplitter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace monitor {

class TrafficRecorder : public QObject {
    Q_OBJECT
public:
    explicit TrafficRecorder(QObject* parent = nullptr);

    void setBaudRate(int baudRate) { m_splitter.setBaudRate(baudRate); }
    void recordSent(const QByteArray& bytes);
    void recordReceived(const QByteArray& bytes);
    // The line closed or went away: what is pending is a frame now.
    void finish();
    // The answer to the last request sent did not come within `waitMs`.
    void recordTimeout(int waitMs);

signals:
    void frameRecorded(const monitor::Frame& frame);

private:
    Stamp now() const;
    static std::span<const std::uint8_t> span(const QByteArray& bytes);

    FrameSplitter m_splitter;
    QElapsedTimer m_clock;
    QTimer m_quiet;
};

} // namespace monitor
