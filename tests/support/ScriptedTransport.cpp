#include "support/ScriptedTransport.h"

#include "sim/SimulatedModule.h"

#include <QTimer>

void ScriptedTransport::write(const QByteArray& bytes)
{
    sent.append(bytes);
    if (respond)
        QTimer::singleShot(0, this, [this, answer = respond(bytes)] { feed(answer); });
}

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

std::function<QByteArray(const QByteArray&)> TamperedModule(std::shared_ptr<sim::SimulatedModule> module,
                                                            std::function<void(serial::Bytes&)> tamper)
{
    return [module, tamper](const QByteArray& request) {
        module->resetLine(); // each request finds the line idle, whenever it comes
        const auto* first = reinterpret_cast<const std::uint8_t*>(request.constData());
        QByteArray out;
        for (sim::Answer& answer : module->receive(std::span(first, std::size_t(request.size())), sim::Micros(0))) {
            serial::Bytes& bytes = answer.bytes;
            bytes.resize(bytes.size() - 2);
            tamper(bytes);
            serial::AppendCrc(bytes);
            out.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        }
        return out;
    };
}
