#pragma once
// Serves a simulated module on a line in real time: hands it what comes in, tells it when the line has
// gone quiet, and releases its answer bytes as their time on the wire comes. Timers only, no threads.
// Several modules can share the line, as on an RS-485 bus: each hears every request and answers its
// own address.

#include "sim/SimulatedModule.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <utility>
#include <vector>

namespace sim {

class ModuleLink : public QObject {
    Q_OBJECT
public:
    explicit ModuleLink(SimulatedModule& module, QObject* parent = nullptr);
    // The modules must have the same line speed.
    explicit ModuleLink(std::vector<SimulatedModule*> modules, QObject* parent = nullptr);

    // Bytes from the other end; the last of them is complete `inFlight` from now.
    void receive(const QByteArray& bytes, Micros inFlight = Micros(0));
    // Drops the answers still under way and anything half-received.
    void reset();

signals:
    void bytesDue(const QByteArray& bytes);
    // Bytes from the other end, as they come: with bytesDue, everything on the line.
    void bytesHeard(const QByteArray& bytes);

private:
    Micros now() const;
    void deliver();
    void scheduleDelivery();

    std::vector<SimulatedModule*> m_modules;
    QElapsedTimer m_clock;
    QTimer m_deliveryTimer;
    QTimer m_silenceTimer;
    std::deque<std::pair<Micros, char>> m_outgoing; // answer bytes and when each is due
};

} // namespace sim
