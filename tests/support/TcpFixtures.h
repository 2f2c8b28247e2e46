#pragma once
// Servers on the loopback that behave as a network and a serial device server can: nobody listening,
// a listener that never takes the call, and a server that answers each request as a test says.

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <vector>

// A port on 127.0.0.1 where nothing listens: connecting is refused.
quint16 ClosedPort();

// Listens with its queue full and never accepts: a connection attempt hangs until the client gives up.
class StalledListener {
public:
    StalledListener();
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_queued;
};

// Takes one client and hands each chunk it sends to `respond`, which may answer, stay silent, trickle
// or hang up.
class ScriptedServer : public QObject {
    Q_OBJECT
public:
    using Respond = std::function<void(QTcpSocket& client, const QByteArray& request)>;
    explicit ScriptedServer(Respond respond);
    quint16 port() const { return m_server.serverPort(); }
    QString endpoint() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(port()); }
    // The client taken last; nothing before the first.
    QTcpSocket* client() const { return m_client; }

    // Writes `bytes` one at a time, `gapMs` apart.
    static void Trickle(QTcpSocket& client, const QByteArray& bytes, int gapMs);

private:
    QTcpServer m_server;
    QTcpSocket* m_client = nullptr;
    Respond m_respond;
};
