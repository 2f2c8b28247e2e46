#include "fleet/MetricsServer.h"

#include <QHttpServerResponse>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace fleet {

namespace {

// Hands each connection to the HTTP server with a timer that closes it when it stays idle.
class IdleClosingServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        // Only an answer restarts it: a client sending a byte now and then does not hold the connection.
        connect(socket, &QTcpSocket::bytesWritten, idle, qOverload<>(&QTimer::start));
        connect(idle, &QTimer::timeout, socket, &QTcpSocket::disconnectFromHost);
        idle->start(MetricsServer::IdleMs);
        addPendingConnection(socket);
    }
};

} // namespace

MetricsServer::MetricsServer(std::function<QByteArray()> render, QObject* parent)
    : QObject(parent)
    , m_render(std::move(render))
{
    m_http.route(QStringLiteral("/metrics"), QHttpServerRequest::Method::Get, [this] {
        return QHttpServerResponse(QByteArrayLiteral("text/plain; version=0.0.4; charset=utf-8"), m_render());
    });
}

bool MetricsServer::listen(const QHostAddress& address, quint16 port, QString* error)
{
    auto* server = new IdleClosingServer(&m_http);
    if (!server->listen(address, port)) {
        *error = server->errorString();
        delete server;
        return false;
    }
    m_http.bind(server);
    return true;
}

} // namespace fleet
