#include "link/SerialPortTransport.h"

namespace serial {

SerialPortTransport::SerialPortTransport(QObject* parent)
    : SerialTransport(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, [this] { emit bytesArrived(m_port.readAll()); });
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPortTransport::onError);
}

QString SerialPortTransport::deviceFor(int portNumber)
{
    return QStringLiteral("COM%1").arg(portNumber);
}

QString SerialPortTransport::describePort(int portNumber) const
{
    return deviceFor(portNumber);
}

bool SerialPortTransport::open(int portNumber, const LineSettings& settings, QString* error)
{
    m_port.setPortName(deviceFor(portNumber));
    m_port.setBaudRate(settings.baudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (m_port.open(QIODevice::ReadWrite))
        return true;
    if (error)
        *error = m_port.errorString();
    return false;
}

void SerialPortTransport::close()
{
    m_port.close();
}

void SerialPortTransport::write(const QByteArray& bytes)
{
    m_port.write(bytes);
}

void SerialPortTransport::discardOutput()
{
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Output);
}

void SerialPortTransport::onError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::ResourceError && m_port.isOpen()) {
        const QString reason = m_port.errorString();
        m_port.close();
        emit lineLost(reason);
    }
}

} // namespace serial
