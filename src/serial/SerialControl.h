#pragma once
// The window's serial communications control: the properties and the receive event the
// handlers rely on, over a transport (the real serial port, the simulated module, or a
// scripted line in tests). Received data is always binary.

#include "serial/Frame.h"
#include "serial/SerialTransport.h"

#include <QObject>

namespace serial {

class SerialControl : public QObject {
    Q_OBJECT
public:
    // CommEvent codes the handlers look at.
    static constexpr int ComEvReceive = 2;
    static constexpr int ComEvLineLost = 1010;
    // Received bytes beyond this are dropped, oldest first, so a flood cannot grow memory.
    static constexpr int MaxInBuffer = 64 * 1024;

    explicit SerialControl(SerialTransport* transport, QObject* parent = nullptr);

    // Port number, 1 for COM1. Refused (false) below 1 or while the port is open.
    bool setCommPort(int port);
    int CommPort() const { return m_commPort; }

    // "baud,N,8,1"; refused (false) for any other form.
    bool setSettings(const QString& settings);
    QString Settings() const;
    // The speed of those settings: the line's while it is open (they are taken when it opens).
    int baudRate() const { return m_baudRate; }

    bool PortOpen() const { return m_transport->isOpen(); }
    // Opening may fail (port in use, absent, no permission): false, and LastError() says why.
    bool setPortOpen(bool open);
    QString LastError() const { return m_lastError; }

    int InputLen() const { return m_inputLen; }
    void setInputLen(int length) { m_inputLen = length < 0 ? 0 : length; }

    int InBufferCount() const { return static_cast<int>(m_inBuffer.size()); }
    // Setting it to 0 drops the received bytes not yet read.
    void setInBufferCount(int count);

    int OutBufferCount() const;
    void setOutBufferCount(int count);

    int RThreshold() const { return m_rThreshold; }
    // 0 disables receive events.
    void setRThreshold(int threshold) { m_rThreshold = threshold < 0 ? 0 : threshold; }

    int CommEvent() const { return m_commEvent; }

    void Output(std::span<const std::uint8_t> bytes);
    // At most InputLen bytes (all of them when it is 0), oldest first.
    Bytes Input();

    SerialTransport& transport() { return *m_transport; }

signals:
    // Raised when data arrives and the buffer holds at least RThreshold bytes (RThreshold > 0),
    // and when the line is lost; CommEvent tells which.
    void OnComm();
    // The line went away while open; the port now counts as closed.
    void LineLost(const QString& reason);

private:
    void onBytesArrived(const QByteArray& bytes);
    void onLineLost(const QString& reason);

    SerialTransport* m_transport;
    int m_commPort = 1;
    int m_baudRate = 9600;
    int m_inputLen = 0;
    int m_rThreshold = 0;
    int m_commEvent = 0;
    Bytes m_inBuffer;
    QString m_lastError;
};

} // namespace serial
