#include "link/SerialPortTransport.h"

#include "link/SerialDevices.h"

namespace serial {

SerialPortTransport::SerialPortTransport(const QString& portMapPath, QObject* parent)
    : SerialTransport(parent)
    , m_portMapPath(portMapPath)
{
    connect(&m_port, &QSerialPort::readyRead, this, [this] { emit bytesArrived(m_port.readAll()); });
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPortTransport::onError);
    loadPorts();
}

void SerialPortTransport::loadPorts()
{
#ifndef Q_OS_WIN
    if (m_portMapPath.isEmpty())
        return;
    const PortMapFile map = LoadPortMap(m_portMapPath, PresentSerialDevices());
    const bool changed = map.ports != m_ports;
    m_ports = map.ports;
    m_portMapProblem = map.problem;
    if (changed)
        emit portsChanged();
#endif
}

QString SerialPortTransport::deviceFor(int portNumber) const
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portNumber);
#else
    const auto entry = m_ports.find(portNumber);
    return entry == m_ports.end() ? QString() : entry->second;
#endif
}

bool SerialPortTransport::open(int portNumber, const LineSettings& settings, QString* error)
{
    loadPorts();
    const QString device = deviceFor(portNumber);
    if (!device.isEmpty())
        return openDevice(device, settings, error);
    QString failure = QStringLiteral("ports.map 没有给端口 COM%1 指定设备").arg(portNumber);
    if (!m_portMapProblem.isEmpty())
        failure += QStringLiteral("；") + m_portMapProblem;
    if (error)
        *error = failure;
    return false;
}

bool SerialPortTransport::openDevice(const QString& device, const LineSettings& settings, QString* error)
{
    m_port.setPortName(device);
    m_port.setBaudRate(settings.baudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (m_port.open(QIODevice::ReadWrite)) {
        m_device = device;
        return true;
    }
    QString failure;
    switch (m_port.error()) {
    case QSerialPort::PermissionError:
        // Also what a port held by another program reports; only the file's rights tell them apart.
        failure = AccessHint(device);
        if (failure.isEmpty())
            failure = QStringLiteral("%1 已被其他程序占用").arg(device);
        break;
    case QSerialPort::DeviceNotFoundError:
        failure = QStringLiteral("找不到设备 %1，请检查适配器是否已插好").arg(device);
        break;
    default:
        failure = QStringLiteral("%1：%2").arg(device, m_port.errorString());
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
    emit lineLost(QStringLiteral("%1 不再响应，适配器可能已被拔出").arg(m_device));
}

} // namespace serial
