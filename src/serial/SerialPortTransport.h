#pragma once
// One serial device as the line: /dev/ttyUSB0, a /dev/serial/by-id link, COM3. Which device a port
// number of the list stands for is PortTransport's business.

#include "serial/SerialTransport.h"

#include <QSerialPort>

namespace serial {

class SerialPortTransport : public SerialTransport {
    Q_OBJECT
public:
    explicit SerialPortTransport(QObject* parent = nullptr);

    void setDevice(const QString& device) { m_device = device; }
    // Opens the device set, whatever the port number.
    bool open(int portNumber, const LineSettings& settings, QString* error) override;
    bool openDevice(const QString& device, const LineSettings& settings, QString* error);
    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }
    void write(const QByteArray& bytes) override;
    qint64 pendingOutput() const override { return m_port.bytesToWrite(); }
    void discardOutput() override;
    QString describePort(int) const override { return m_device; }

private:
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    QString m_device;
};

} // namespace serial
