#include "support/TcpFixtures.h"

#include <QPointer>
#include <QTimer>

quint16 ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // free again once probe is gone
}

StalledListener::StalledListener()
{
    // No accepting at all, and room for a single connection in the system's queue: fill it, and
    // further handshakes go unanswered.
    m_server.setMaxPendingConnections(0);
    m_server.setListenBacklogSize(0);
    m_server.listen(QHostAddress::LocalHost);
    for (int i = 0; i < 8; ++i) {
        auto filler = std::make_unique<QTcpSocket>();
        filler->connectToHost(QHostAddress::LocalHost, port());
        const bool queued = filler->waitForConnected(200);
        m_queued.push_back(std::move(filler));
        if (!queued)
            break;
    }
}

ScriptedServer::ScriptedServer(Respond respond)
    : m_respond(std::move(respond))
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        m_client = m_server.nextPendingConnection();
        m_client->setSocketOption(QAbstractSocket::LowDelayOption, 1); // a trickle goes out byte by byte
        connect(m_client, &QTcpSocket::readyRead, this, [this] { m_respond(*m_client, m_client->readAll()); });
    });
}

void ScriptedServer::Trickle(QTcpSocket& client, const QByteArray& bytes, int gapMs)
{
    QPointer<QTcpSocket> target(&client);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        QTimer::singleShot(int(i) * gapMs, Qt::PreciseTimer, &client, [target, byte = bytes.mid(i, 1)] {
            if (target)
                target->write(byte);
        });
    }
}
