#pragma once
// The line behind a port number of the list, as ports.map names it: a serial device, or a serial
// device server's TCP endpoint. On Windows a number the map does not name is COMn; elsewhere the
// map is the only source, and present serial devices are added to it at each open.

#include "serial/PortMap.h"
#include "serial/SerialPortTransport.h"
#include "serial/TcpTransport.h"

namespace serial {

class PortTransport : public SerialTransport {
    Q_OBJECT
public:
    explicit PortTransport(const QString& portMapPath, QObject* parent = nullptr);

    bool open(int portNumber, const LineSettings& settings, QString* error) override;
    void close() override;
    bool isOpen() const override { return m_active && m_active->isOpen(); }
    void write(const QByteArray& bytes) override;
    qint64 pendingOutput() const override { return m_active ? m_active->pendingOutput() : 0; }
    void discardOutput() override;
    QString describePort(int portNumber) const override { return lineFor(portNumber); }

    TcpTransport& tcp() { return m_tcp; }

private:
    // The device path or tcp:// endpoint; empty when the number names nothing.
    QString lineFor(int portNumber) const;
    // Reads ports.map again, so an edit or a newly plugged adapter counts at the next open.
    void loadPorts();

    SerialPortTransport m_serial;
    TcpTransport m_tcp;
    SerialTransport* m_active = nullptr;
    QString m_portMapPath;
    PortMap m_ports;
    QString m_portMapProblem;
};

} // namespace serial
