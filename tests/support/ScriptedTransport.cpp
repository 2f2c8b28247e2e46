#include "support/ScriptedTransport.h"

bool ScriptedTransport::open(int portNumber, const serial::LineSettings& settings, QString* error)
{
    if (refusedPorts.contains(portNumber)) {
        if (error)
            *error = QStringLiteral("port COM%1 is in use").arg(portNumber);
        return false;
    }
    m_open = true;
    openedPort = portNumber;
    openedBaud = settings.baudRate;
    ++openCount;
    return true;
}

void ScriptedTransport::close()
{
    if (!closeFails)
        m_open = false;
}

QString ScriptedTransport::describePort(int portNumber) const
{
    return QStringLiteral("scripted-%1").arg(portNumber);
}

void ScriptedTransport::loseLine(const QString& reason)
{
    m_open = false;
    emit lineLost(reason);
}
