#pragma once
// The real serial port behind the serial control. Port number n is COMn on Windows; elsewhere it
// is the device that ports.map in the application folder names for n.

#include "link/PortMap.h"
#include "link/SerialTransport.h"

#include <QSerialPort>

namespace serial {

class SerialPortTransport : public SerialTransport {
    Q_OBJECT
public:
    // portMapPath: where ports.map is kept (unused on Windows); empty for a line that only opens
    // devices by name.
    explicit SerialPortTransport(const QString& portMapPath, QObject* parent = nullptr);

    bool open(int portNumber, const LineSettings& settings, QString* error) override;
    // Opens a device by its name (/dev/ttyUSB0, COM3), as the command-line companion may be told it.
    bool openDevice(const QString& device, const LineSettings& settings, QString* error);
    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }
    void write(const QByteArray& bytes) override;
    qint64 pendingOutput() const override { return m_port.bytesToWrite(); }
    void discardOutput() override;
    QString describePort(int portNumber) const override { return deviceFor(portNumber); }

private:
    QString deviceFor(int portNumber) const;
    // Reads ports.map again, so an edit or a newly plugged adapter counts at the next open.
    void loadPorts();
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    QString m_device; // the one open, for messages
    QString m_portMapPath;
    PortMap m_ports;
    QString m_portMapProblem;
};

} // namespace serial
