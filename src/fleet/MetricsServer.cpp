#include "fleet/MetricsServer.h"

#include <QHttpServerResponse>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace fleet {

namespace {

// Stands before the HTTP server's parser on one connection. Its slots run first, being connected
// before the server takes the socket, so it sees every byte before the parser does and can close the
// connection before a refused request is parsed or answered.
//
// The server's parser takes one request a readyRead and holds a request's bytes until it is whole;
// the socket's read buffer is capped at one request's bound, so a client that sends without end
// waits on its own connection instead of growing the monitor.
class ConnectionGuard : public QObject {
public:
    explicit ConnectionGuard(QTcpSocket* socket)
        : QObject(socket)
        , m_socket(socket)
    {
        socket->setReadBufferSize(MetricsServer::MaxRequestBytes);
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] { close({}); });
        connect(socket, &QIODevice::readyRead, this, &ConnectionGuard::inspect);
        // A whole answer taken starts the time for the next request; a part of one does not.
        connect(socket, &QIODevice::bytesWritten, this, [this] {
            if (m_socket->bytesToWrite() == 0)
                m_deadline.start(MetricsServer::IdleMs);
        });
        m_deadline.start(MetricsServer::IdleMs);
    }

private:
    void inspect()
    {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        // More from a client that has not taken its last answer: it would have the next one made
        // before this one is gone.
        if (m_socket->bytesToWrite() > 0)
            return close({});
        // Outside a transaction of the parser's the buffer begins with a new request; within one
        // the parser has read what came before, and only the new bytes are left to see.
        if (!m_socket->isTransactionStarted())
            restart();
        m_head += m_socket->peek(MetricsServer::MaxRequestBytes - m_head.size());
        for (qsizetype end = m_head.indexOf('\n', m_lineStart); end >= 0; end = m_head.indexOf('\n', m_lineStart)) {
            QByteArray line = m_head.mid(m_lineStart, end - m_lineStart);
            m_lineStart = end + 1;
            if (line.endsWith('\r'))
                line.chop(1);
            if (!line.isEmpty())
                takeLine(line);
            else if (m_requestLine) // the end of the headers; empty lines before a request are skipped
                return finished();
        }
        if (m_head.size() >= MetricsServer::MaxRequestBytes)
            close(QByteArrayLiteral("431 Request Header Fields Too Large"));
    }

    void takeLine(const QByteArray& line)
    {
        if (!m_requestLine) {
            m_requestLine = true;
            return;
        }
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name == "transfer-encoding" || (name == "content-length" && line.mid(colon + 1).trimmed() != "0"))
            m_body = true;
    }

    void finished()
    {
        if (m_body)
            return close(QByteArrayLiteral("400 Bad Request"));
        restart();
        m_deadline.start(MetricsServer::IdleMs); // for making and taking the answer
    }

    void restart()
    {
        m_head.clear();
        m_lineStart = 0;
        m_requestLine = false;
        m_body = false;
    }

    // With a status, it is said once without waiting for it to be read; then the connection goes
    // with whatever it still holds. The parser gets nothing more of it.
    void close(const QByteArray& status)
    {
        disconnect(m_socket, &QIODevice::readyRead, nullptr, nullptr);
        if (!status.isEmpty()) {
            m_socket->write("HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
            m_socket->flush();
        }
        m_deadline.stop();
        restart();
        m_socket->abort();
    }

    QTcpSocket* m_socket;
    QTimer m_deadline{this};
    QByteArray m_head;        // the current request's bytes seen, up to the bound
    qsizetype m_lineStart = 0; // where its unfinished line begins
    bool m_requestLine = false;
    bool m_body = false;
};

// Hands each connection to the HTTP server behind its guard.
class GuardedServer : public QTcpServer {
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
        new ConnectionGuard(socket);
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
    auto* server = new GuardedServer(&m_http);
    if (!server->listen(address, port)) {
        *error = server->errorString();
        delete server;
        return false;
    }
    m_http.bind(server);
    return true;
}

} // namespace fleet
