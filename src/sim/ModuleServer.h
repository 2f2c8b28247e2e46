#pragma once
// Serves the simulated module over TCP as a serial device server serves its bus: the bytes pass
// unchanged both ways. One client at a time, like the one bus behind a device server; the next
// client's connection waits until the one served leaves.

#include "serial/TcpEndpoint.h"
#include "sim/ModuleLink.h"

#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace sim {

class ModuleServer : public QObject {
    Q_OBJECT
public:
    explicit ModuleServer(ModuleLink& link, QObject* parent = nullptr);
    ~ModuleServer() override;

    // Port 0 takes any free port; endpoint() then tells which. On failure says why.
    bool listen(const serial::TcpEndpoint& endpoint, QString* error);
    serial::TcpEndpoint endpoint() const;

signals:
    // A client began or ended its turn ("127.0.0.1 port 40122").
    void clientArrived(const QString& peer);
    void clientLeft(const QString& peer);

private:
    void serveNext();
    void onClientGone();

    ModuleLink& m_link;
    QTcpServer m_server;
    QString m_host;
    QTcpSocket* m_client = nullptr;
};

} // namespace sim
