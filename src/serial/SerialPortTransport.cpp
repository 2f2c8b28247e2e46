#include "serial/SerialPortTransport.h"

#include "serial/SerialDevices.h"

#include <QCoreApplication>

namespace serial {

SerialPortTransport::SerialPortTransport(QObject* parent)
    : SerialTransport(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, [this] { emit bytesArrived(m_port.readAll()); });
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPortTransport::onError);
}

bool SerialPortTransport::openDevice(const QString& device, const LineSettings& settings, QString* error)
{
    setDevice(device);
    return open(0, settings, error);
}

bool SerialPortTransport::open(int, const LineSettings& settings, QString* error)
{
    const QString& device = m_device;
    m_port.setPortName(device);
    m_port.setBaudRate(settings.baudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (m_port.open(QIODevice::ReadWrite))
        return true;
    QString failure;
    switch (m_port.error()) {
    case QSerialPort::PermissionError:
        // Also what a port held by another program reports; only the file's rights tell them apart.
        failure = AccessHint(device);
        if (failure.isEmpty())
            failure = QCoreApplication::translate("SerialPortTransport", "%1 已被其他程序占用").arg(device);
        break;
    case QSerialPort::DeviceNotFoundError:
        failure = QCoreApplication::translate("SerialPortTransport", "找不到设备 %1，请检查适配器是否已插好").arg(device);
        break;
    default:
        failure = NotASerialPort(device)
                      ? QCoreApplication::translate("SerialPortTransport", "%1 不是串口").arg(device)
                      : QCoreApplication::translate("SerialPortTransport", "%1：%2").arg(device, m_port.errorString());
        break;
    }
    if (error)
        *error = failure;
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
    // An unplugged adapter (or a pseudo-terminal whose far end closed) reads as end of file: Linux
    // reports it as a read error, not a resource error, and the port would report it again on
    // every turn of the event loop while it stays open.
    const bool lost = error == QSerialPort::ResourceError || error == QSerialPort::ReadError || error == QSerialPort::WriteError;
    if (!lost || !m_port.isOpen())
        return;
    m_port.close();
    emit lineLost(QCoreApplication::translate("SerialPortTransport", "%1 不再响应，适配器可能已被拔出").arg(m_device));
}

} // namespace serial
