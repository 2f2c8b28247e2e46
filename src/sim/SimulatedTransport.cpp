#include "sim/SimulatedTransport.h"

namespace sim {

SimulatedTransport::SimulatedTransport(ModuleState state, QObject* parent)
    : serial::SerialTransport(parent)
    , m_module(std::move(state))
    , m_link(m_module)
{
    connect(&m_link, &ModuleLink::bytesDue, this, &SimulatedTransport::bytesArrived);
}

bool SimulatedTransport::open(int portNumber, const serial::LineSettings& settings, QString* error)
{
    close();
    switch (m_portStates.value(portNumber, PortState::Present)) {
    case PortState::Absent:
        if (error)
            *error = QStringLiteral("COM%1 does not exist").arg(portNumber);
        return false;
    case PortState::InUse:
        if (error)
            *error = QStringLiteral("COM%1 is in use by another program").arg(portNumber);
        return false;
    case PortState::Present:
        break;
    }
    m_module.setBaudRate(settings.baudRate);
    m_open = true;
    return true;
}

void SimulatedTransport::close()
{
    // Whatever was still on the wire is lost with the port.
    m_link.reset();
    m_open = false;
}

void SimulatedTransport::write(const QByteArray& bytes)
{
    if (m_open)
        m_link.receive(bytes, LineTime(m_module.baudRate(), bytes.size()));
}

QString SimulatedTransport::describePort(int portNumber) const
{
    if (m_portStates.value(portNumber) == PortState::Absent)
        return {};
    return QStringLiteral("simulated module");
}

} // namespace sim
