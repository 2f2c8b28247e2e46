#pragma once
// The real serial port behind the serial control.

#include "link/SerialTransport.h"

#include <QSerialPort>

namespace serial {

class SerialPortTransport : public SerialTransport {
    Q_OBJECT
public:
    explicit SerialPortTransport(QObject* parent = nullptr);

    bool open(int portNumber, const LineSettings& settings, QString* error) override;
    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }
    void write(const QByteArray& bytes) override;
    qint64 pendingOutput() const override { return m_port.bytesToWrite(); }
    void discardOutput() override;
    QString describePort(int portNumber) const override;

    // The device a port number opens: COMn on Windows.
    static QString deviceFor(int portNumber);

private:
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
};

} // namespace serial
