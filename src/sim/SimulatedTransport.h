#pragma once
// A serial line with the simulated module at the far end, in this process: for demonstrations without
// hardware and for tests that need a module that answers with real timing.

#include "serial/SerialTransport.h"
#include "sim/ModuleLink.h"
#include "sim/SimulatedModule.h"

#include <QHash>

namespace sim {

class SimulatedTransport : public serial::SerialTransport {
    Q_OBJECT
public:
    explicit SimulatedTransport(ModuleState state = DefaultState(), QObject* parent = nullptr);

    // Every port number opens, unless a test says the port is missing or taken.
    enum class PortState { Present, Absent, InUse };
    void setPortState(int portNumber, PortState state) { m_portStates[portNumber] = state; }

    SimulatedModule& module() { return m_module; }

    bool open(int portNumber, const serial::LineSettings& settings, QString* error) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    void write(const QByteArray& bytes) override;
    QString describePort(int portNumber) const override;

private:
    SimulatedModule m_module;
    ModuleLink m_link;
    QHash<int, PortState> m_portStates;
    bool m_open = false;
};

} // namespace sim
