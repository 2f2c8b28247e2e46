#include "sim/ModuleServer.h"

#include <QHostInfo>
#include <QTcpSocket>

namespace sim {

namespace {

QString PeerText(const QTcpSocket& socket)
{
    return QStringLiteral("%1 port %2").arg(socket.peerAddress().toString()).arg(socket.peerPort());
}

} // namespace

ModuleServer::ModuleServer(ModuleLink& link, QObject* parent)
    : QObject(parent)
    , m_link(link)
{
    // Qt accepts at most this many connections ahead of nextPendingConnection(); the rest wait in
    // the system's queue.
    m_server.setMaxPendingConnections(1);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        if (!m_client)
            serveNext();
    });
    connect(&m_link, &ModuleLink::bytesDue, this, [this](const QByteArray& bytes) {
        if (m_client)
            m_client->write(bytes);
    });
}

ModuleServer::~ModuleServer()
{
    // The client goes down with the server and would report that it left.
    if (m_client)
        m_client->disconnect(this);
}

bool ModuleServer::listen(const serial::TcpEndpoint& endpoint, QString* error)
{
    QHostAddress address(endpoint.host);
    if (address.isNull()) {
        const QList<QHostAddress> found = QHostInfo::fromName(endpoint.host).addresses();
        if (found.isEmpty()) {
            if (error)
                *error = QStringLiteral("cannot find the host %1").arg(endpoint.host);
            return false;
        }
        address = found.front();
    }
    if (!m_server.listen(address, endpoint.port)) {
        if (error)
            *error = QStringLiteral("cannot listen on %1: %2").arg(endpoint.text(), m_server.errorString());
        return false;
    }
    m_host = endpoint.host;
    return true;
}

serial::TcpEndpoint ModuleServer::endpoint() const
{
    return {m_host, m_server.serverPort()};
}

void ModuleServer::serveNext()
{
    m_client = m_server.nextPendingConnection();
    if (!m_client) {
        m_server.resumeAccepting();
        return;
    }
    m_server.pauseAccepting();
    // One that gave up while it waited has already sent its disconnected().
    if (m_client->state() != QAbstractSocket::ConnectedState) {
        onClientGone();
        return;
    }
    m_client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_client, &QTcpSocket::readyRead, this, [this] { m_link.receive(m_client->readAll()); });
    connect(m_client, &QTcpSocket::disconnected, this, &ModuleServer::onClientGone);
    emit clientArrived(PeerText(*m_client));
    // What it sent while it waited for its turn.
    if (m_client->bytesAvailable() > 0)
        m_link.receive(m_client->readAll());
}

void ModuleServer::onClientGone()
{
    const QString peer = PeerText(*m_client);
    m_client->disconnect(this);
    m_client->deleteLater();
    m_client = nullptr;
    m_link.reset();
    emit clientLeft(peer);
    serveNext();
}

} // namespace sim
