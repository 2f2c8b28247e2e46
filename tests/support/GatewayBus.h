#pragma once
// qxsim on a pseudo-terminal behind `qxcli serve`, both running beside the test, with the gateway's
// two listeners on free loopback ports. The gateway opens the line through a symbolic link, as a
// /dev/serial/by-id name is one, so that the line can be lost and come back under the same name.

#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

#include "support/SimProcess.h"

class GatewayBus {
public:
    // The simulator's state file, and more options for `serve` and for qxsim.
    explicit GatewayBus(const QByteArray& simState, const QStringList& serveOptions = {},
                        const QStringList& simOptions = {});
    ~GatewayBus();
    GatewayBus(const GatewayBus&) = delete;
    GatewayBus& operator=(const GatewayBus&) = delete;

    // Both listeners took their ports.
    bool up() const { return rtuPort != 0 && modbusPort != 0; }
    std::unique_ptr<QTcpSocket> connect(quint16 port) const;

    // The gateway's log so far.
    QString log();
    // Waits, handling events, until the log holds `text`.
    bool waitForLog(const QString& text, int timeoutMs = 5000);
    // Asks for the counters (SIGUSR1); false where there is no such signal.
    bool askForCounters();

    // The module goes away with its pseudo-terminal; then a new one comes under the same name.
    void loseLine();
    bool restoreLine();

    // The gateway's resident memory in KiB and its open file descriptors, from /proc; -1 without one.
    qint64 residentKib() const;
    int openFiles() const;

    // Ends the gateway as a service manager would; its exit status, and its log with the counters.
    int stop(QString* log);

    quint16 rtuPort = 0;
    quint16 modbusPort = 0;

private:
    bool startSim();

    QTemporaryDir m_dir;
    QString m_state;
    QStringList m_simOptions;
    QString m_link;
    SimProcess m_sim;
    QProcess m_gateway;
    QString m_log;
};
