#pragma once
// A serial line for tests: records what the tool sends and delivers bytes on demand.

#include "serial/Frame.h"
#include "serial/SerialTransport.h"

#include <QList>
#include <QSet>

#include <functional>
#include <memory>

namespace sim {
class SimulatedModule;
}

class ScriptedTransport : public serial::SerialTransport {
    Q_OBJECT
public:
    using serial::SerialTransport::SerialTransport;

    bool open(int portNumber, const serial::LineSettings& settings, QString* error) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    void write(const QByteArray& bytes) override;
    QString describePort(int portNumber) const override;

    // Delivers bytes as if they had just arrived on the line.
    void feed(const QByteArray& bytes) { emit bytesArrived(bytes); }
    void loseLine(const QString& reason);

    // When set, every write is answered with what it returns, once the event loop runs.
    std::function<QByteArray(const QByteArray&)> respond;

    QList<QByteArray> sent;           // every write, in order
    QSet<int> refusedPorts;           // ports that fail to open ("in use")
    bool closeFails = false;          // the port stays open when told to close
    int openedPort = 0;
    int openedBaud = 0;
    int openCount = 0;

private:
    bool m_open = false;
};

// A peer for `respond`: the simulated module, each of its answers passed through `tamper` and its
// checksum then made right again, as from a module that stores or says something wrong.
std::function<QByteArray(const QByteArray&)> TamperedModule(std::shared_ptr<sim::SimulatedModule> module,
                                                            std::function<void(serial::Bytes&)> tamper);
