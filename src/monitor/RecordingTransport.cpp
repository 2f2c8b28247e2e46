#include "monitor/RecordingTransport.h"

#include "monitor/TrafficRecorder.h"

namespace monitor {

RecordingTransport::RecordingTransport(serial::SerialTransport* line, TrafficRecorder& recorder, QObject* parent)
    : serial::SerialTransport(parent)
    , m_line(line)
    , m_recorder(recorder)
{
    if (!m_line->parent())
        m_line->setParent(this);
    connect(m_line, &SerialTransport::bytesArrived, this, [this](const QByteArray& bytes) {
        m_recorder.recordReceived(bytes);
        emit bytesArrived(bytes);
    });
    connect(m_line, &SerialTransport::lineLost, this, [this](const QString& reason) {
        m_recorder.finish();
        emit lineLost(reason);
    });
    connect(m_line, &SerialTransport::portsChanged, this, &SerialTransport::portsChanged);
}

bool RecordingTransport::open(int portNumber, const serial::LineSettings& settings, QString* error)
{
    m_recorder.setBaudRate(settings.baudRate);
    return m_line->open(portNumber, settings, error);
}

void RecordingTransport::close()
{
    m_line->close();
    m_recorder.finish();
}

void RecordingTransport::write(const QByteArray& bytes)
{
    // What a closed line is given never reaches the wire.
    if (m_line->isOpen())
        m_recorder.recordSent(bytes);
    m_line->write(bytes);
}

} // namespace monitor
