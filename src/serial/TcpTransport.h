#pragma once
// The bus through a serial device server that passes its bytes over TCP unchanged: requests go out
// as they are, with Nagle's algorithm off so a short frame leaves at once; what comes back arrives
// in whatever chunks the network delivers. The server's serial side keeps its own line speed, so
// the line settings are not used here. A connection that drops is a lost line, like an unplugged
// adapter.

#include "serial/SerialTransport.h"
#include "serial/TcpEndpoint.h"

#include <QTcpSocket>

namespace serial {

class TcpTransport : public SerialTransport {
    Q_OBJECT
public:
    static constexpr int DefaultConnectTimeoutMs = 3000;

    explicit TcpTransport(QObject* parent = nullptr);
    ~TcpTransport() override;

    void setEndpoint(const TcpEndpoint& endpoint) { m_endpoint = endpoint; }
    const TcpEndpoint& endpoint() const { return m_endpoint; }
    void setConnectTimeout(int milliseconds) { m_connectTimeoutMs = milliseconds; }

    // Connects to the endpoint set, whatever the port number; events go on being handled while it
    // waits, for at most the connect timeout. On failure says why: refused, no route, name not found
    // or timed out.
    bool open(int portNumber, const LineSettings& settings, QString* error) override;
    bool openEndpoint(const TcpEndpoint& endpoint, QString* error);
    void close() override;
    bool isOpen() const override { return m_open; }
    bool isConnecting() const { return m_connecting; }
    void write(const QByteArray& bytes) override;
    qint64 pendingOutput() const override { return m_socket.bytesToWrite(); }
    QString describePort(int) const override { return m_endpoint.text(); }

private:
    QString connectFailure(bool timedOut) const;
    void deliver();
    void onLost();

    QTcpSocket m_socket;
    TcpEndpoint m_endpoint;
    int m_connectTimeoutMs = DefaultConnectTimeoutMs;
    bool m_connecting = false;
    bool m_open = false;
};

} // namespace serial
