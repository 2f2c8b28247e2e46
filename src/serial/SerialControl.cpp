#include "serial/SerialControl.h"

#include <QRegularExpression>

namespace serial {

SerialControl::SerialControl(SerialTransport* transport, QObject* parent)
    : QObject(parent)
    , m_transport(transport)
{
    setObjectName(QStringLiteral("MSComm1"));
    if (!m_transport->parent())
        m_transport->setParent(this);
    connect(m_transport, &SerialTransport::bytesArrived, this, &SerialControl::onBytesArrived);
    connect(m_transport, &SerialTransport::lineLost, this, &SerialControl::onLineLost);
}

bool SerialControl::setCommPort(int port)
{
    if (port < 1 || PortOpen())
        return false;
    m_commPort = port;
    return true;
}

bool SerialControl::setSettings(const QString& settings)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,7}),[Nn],8,1$"));
    const auto match = form.match(settings.trimmed());
    if (!match.hasMatch())
        return false;
    const int baud = match.captured(1).toInt();
    if (baud <= 0)
        return false;
    m_baudRate = baud;
    return true;
}

QString SerialControl::Settings() const
{
    return QStringLiteral("%1,N,8,1").arg(m_baudRate);
}

bool SerialControl::setPortOpen(bool open)
{
    m_lastError.clear();
    if (!open) {
        if (PortOpen())
            m_transport->close();
        m_inBuffer.clear();
        return true;
    }
    if (PortOpen())
        return true;
    m_inBuffer.clear();
    return m_transport->open(m_commPort, LineSettings{m_baudRate}, &m_lastError);
}

void SerialControl::setInBufferCount(int count)
{
    if (count == 0)
        m_inBuffer.clear();
}

int SerialControl::OutBufferCount() const
{
    return static_cast<int>(m_transport->pendingOutput());
}

void SerialControl::setOutBufferCount(int count)
{
    if (count == 0)
        m_transport->discardOutput();
}

void SerialControl::Output(std::span<const std::uint8_t> bytes)
{
    if (!PortOpen())
        return;
    m_transport->write(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

Bytes SerialControl::Input()
{
    const std::size_t take = m_inputLen > 0 ? std::min<std::size_t>(static_cast<std::size_t>(m_inputLen), m_inBuffer.size())
                                            : m_inBuffer.size();
    Bytes taken(m_inBuffer.begin(), m_inBuffer.begin() + static_cast<std::ptrdiff_t>(take));
    m_inBuffer.erase(m_inBuffer.begin(), m_inBuffer.begin() + static_cast<std::ptrdiff_t>(take));
    return taken;
}

void SerialControl::onBytesArrived(const QByteArray& bytes)
{
    m_inBuffer.insert(m_inBuffer.end(), bytes.begin(), bytes.end());
    if (m_inBuffer.size() > MaxInBuffer)
        m_inBuffer.erase(m_inBuffer.begin(), m_inBuffer.end() - MaxInBuffer);
    if (m_rThreshold > 0 && static_cast<int>(m_inBuffer.size()) >= m_rThreshold) {
        m_commEvent = ComEvReceive;
        emit OnComm();
    }
}

void SerialControl::onLineLost(const QString& reason)
{
    m_inBuffer.clear();
    m_commEvent = ComEvLineLost;
    emit OnComm();
    emit LineLost(reason);
}

} // namespace serial
