#include "serial/PortTransport.h"

#include "serial/SerialDevices.h"

#include <QCoreApplication>

namespace serial {

PortTransport::PortTransport(const QString& portMapPath, QObject* parent)
    : SerialTransport(parent)
    , m_serial(this)
    , m_tcp(this)
    , m_portMapPath(portMapPath)
{
    for (SerialTransport* line : {static_cast<SerialTransport*>(&m_serial), static_cast<SerialTransport*>(&m_tcp)}) {
        connect(line, &SerialTransport::bytesArrived, this, &SerialTransport::bytesArrived);
        connect(line, &SerialTransport::lineLost, this, &SerialTransport::lineLost);
    }
    loadPorts();
}

void PortTransport::loadPorts()
{
#ifdef Q_OS_WIN
    // COMn needs no map; one only adds serial device servers.
    PortMapFile map = ReadPortMap(m_portMapPath).value_or(PortMapFile{});
#else
    const PortMapFile map = LoadPortMap(m_portMapPath, PresentSerialDevices());
#endif
    const bool changed = map.ports != m_ports;
    m_ports = map.ports;
    m_portMapProblem = map.problem;
    if (changed)
        emit portsChanged();
}

QString PortTransport::lineFor(int portNumber) const
{
    const auto entry = m_ports.find(portNumber);
    if (entry != m_ports.end())
        return entry->second;
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portNumber);
#else
    return {};
#endif
}

bool PortTransport::open(int portNumber, const LineSettings& settings, QString* error)
{
    // Connecting handles events, so another open can come meanwhile: the TCP line refuses it.
    if (m_tcp.isConnecting())
        return m_tcp.open(portNumber, settings, error);
    loadPorts();
    const QString line = lineFor(portNumber);
    if (line.isEmpty()) {
        QString failure = QCoreApplication::translate("PortTransport", "ports.map 没有给端口 COM%1 指定设备").arg(portNumber);
        if (!m_portMapProblem.isEmpty())
            failure = QCoreApplication::translate("PortTransport", "%1；%2").arg(failure, m_portMapProblem);
        if (error)
            *error = failure;
        return false;
    }
    if (NamesTcpEndpoint(line)) {
        // The map took only endpoints it could parse.
        m_active = &m_tcp;
        return m_tcp.openEndpoint(*ParseTcpEndpoint(line).endpoint, error);
    }
    m_active = &m_serial;
    if (m_serial.openDevice(line, settings, error))
        return true;
    // A COMn the map does not name (Windows) may be one whose record the map could not take.
    if (error && !m_portMapProblem.isEmpty() && m_ports.find(portNumber) == m_ports.end())
        *error = QCoreApplication::translate("PortTransport", "%1；%2").arg(*error, m_portMapProblem);
    return false;
}

void PortTransport::close()
{
    if (m_active)
        m_active->close();
}

void PortTransport::write(const QByteArray& bytes)
{
    if (m_active)
        m_active->write(bytes);
}

void PortTransport::discardOutput()
{
    if (m_active)
        m_active->discardOutput();
}

} // namespace serial
