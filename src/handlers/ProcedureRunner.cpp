#include "handlers/ProcedureRunner.h"

#include "handlers/Measurement.h"
#include "handlers/RequestSequence.h"
#include "handlers/WindowContext.h"

namespace handlers {

ProcedureRunner::ProcedureRunner(WindowContext& window, ReceivePath& receive, Measurement& measurement)
    : m_window(window)
    , m_measurement(measurement)
{
    receive.setHandler(
        PendingKinds::SensorIdentity,
        [this](const serial::Bytes& answer) {
            if (m_procedure) {
                m_procedure->take({serial::ExchangeResult::Answered, answer, 1, {}});
                sendNext();
            }
            return ReplyOutcome::Done;
        },
        [this](const QString& fault) {
            if (!std::exchange(m_procedure, nullptr))
                return;
            if (auto refused = std::exchange(m_refused, {}))
                refused(fault);
        });
}

void ProcedureRunner::run(procedures::Procedure& procedure, std::function<void()> paused,
                          std::function<void(const QString&)> refused)
{
    m_procedure = &procedure;
    m_paused = std::move(paused);
    m_refused = std::move(refused);
    sendNext();
}

void ProcedureRunner::resume()
{
    if (m_procedure)
        sendNext();
}

void ProcedureRunner::sendNext()
{
    const std::optional<procedures::Step> step = m_procedure->next();
    if (!step) {
        // The handler may start another procedure from here.
        if (auto paused = m_paused)
            paused();
        return;
    }
    Command command;
    command.pendingKind = PendingKinds::SensorIdentity;
    command.request = step->request;
    command.answerLength = std::int16_t(step->request.answer.length);
    command.plainVariant = true;
    m_measurement.whenLineFree([this, command] { SendRequest(m_window, command); });
}

} // namespace handlers
