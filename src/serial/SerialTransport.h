#pragma once
// What the serial control needs from a line: the real serial port, the simulated module,
// or a scripted line in tests. Everything runs in the window's thread.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>

namespace serial {

// The speeds the module can be set to, in bit/s.
constexpr std::array<int, 4> LineSpeeds{4800, 9600, 14400, 19200};

struct LineSettings {
    int baudRate = 9600; // no parity, 8 data bits, 1 stop bit
};

class SerialTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialTransport() override = default;

    // Opens the port with this number (1 for COM1). On failure returns false and says why.
    virtual bool open(int portNumber, const LineSettings& settings, QString* error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual void write(const QByteArray& bytes) = 0;
    // Bytes accepted but not yet on the wire, and dropping them.
    virtual qint64 pendingOutput() const { return 0; }
    virtual void discardOutput() {}
    // The device a port number stands for, for the port list's tooltips; empty when unknown.
    virtual QString describePort(int portNumber) const { Q_UNUSED(portNumber); return {}; }

signals:
    void bytesArrived(const QByteArray& bytes);
    // The line went away while open (adapter unplugged); the transport is already closed.
    void lineLost(const QString& reason);
    // The devices behind the port numbers changed (see describePort).
    void portsChanged();
};

} // namespace serial
