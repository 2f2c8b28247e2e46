#pragma once
// A line that records its traffic: wraps any transport (serial port, simulated module, TCP, a scripted
// line), passes everything through unchanged and shows every chunk to a TrafficRecorder on the way.

#include "serial/SerialTransport.h"

namespace monitor {

class TrafficRecorder;

class RecordingTransport : public serial::SerialTransport {
    Q_OBJECT
public:
    // Takes ownership of `line` unless it has a parent; the recorder must outlive this transport.
    RecordingTransport(serial::SerialTransport* line, TrafficRecorder& recorder, QObject* parent = nullptr);

    bool open(int portNumber, const serial::LineSettings& settings, QString* error) override;
    void close() override;
    bool isOpen() const override { return m_line->isOpen(); }
    void write(const QByteArray& bytes) override;
    qint64 pendingOutput() const override { return m_line->pendingOutput(); }
    void discardOutput() override { m_line->discardOutput(); }
    QString describePort(int portNumber) const override { return m_line->describePort(portNumber); }

    serial::SerialTransport& line() { return *m_line; }

private:
    serial::SerialTransport* m_line;
    TrafficRecorder& m_recorder;
};

} // namespace monitor
