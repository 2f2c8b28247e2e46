#include "handlers/ProcedureRunner.h"

#include "handlers/Measurement.h"
#include "handlers/WindowContext.h"
#include "serial/AnswerWait.h"

namespace handlers {

ProcedureRunner::ProcedureRunner(WindowContext& window, ReceivePath& receive, Measurement& measurement)
    : m_window(window)
    , m_measurement(measurement)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &ProcedureRunner::answerMissed);
    receive.setHandler(
        PendingKinds::SensorIdentity,
        [this](const serial::Bytes& answer) {
            m_deadline.stop();
            if (m_procedure) {
                m_procedure->take({serial::ExchangeResult::Answered, answer, 1, {}});
                sendNext();
            }
            return ReplyOutcome::Done;
        },
        [this](const QString& fault) {
            m_deadline.stop();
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
    m_problem.clear();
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
    m_measurement.whenLineFree([this, command] { send(command); });
}

void ProcedureRunner::send(const Command& command)
{
    if (!m_procedure)
        return;
    SendRequest(m_window, command);
    const serial::SerialControl& comm = *m_window.MSComm1;
    if (!comm.PortOpen()) {
        failed(serial::ExchangeResult::LineLost, {}, PortNotOpenText(m_window));
        return;
    }
    m_sent = command.request;
    m_waitMs = serial::AnswerWaitMs(m_sent.frame.size(), m_sent.answer.length, comm.baudRate(), AnswerFloorMs);
    m_deadline.start(m_waitMs);
}

void ProcedureRunner::answerMissed()
{
    if (!m_procedure || m_window.state.PendingKind != PendingKinds::SensorIdentity)
        return;
    serial::SerialControl& comm = *m_window.MSComm1;
    comm.setInputLen(0);
    const serial::Bytes received = comm.PortOpen() ? comm.Input() : serial::Bytes{};
    comm.setInBufferCount(0);
    // What comes after this is nobody's answer.
    m_window.state.PendingKind = PendingKinds::None;
    const QString why = m_measurement.reportMissing(m_sent.frame[0], m_waitMs, received);
    failed(received.empty() ? serial::ExchangeResult::NoAnswer : serial::ExchangeResult::BadAnswer, received, why);
}

void ProcedureRunner::failed(serial::ExchangeResult result, const serial::Bytes& received, const QString& why)
{
    m_problem = why;
    m_procedure->take({result, received, 1, why});
    sendNext();
}

} // namespace handlers
