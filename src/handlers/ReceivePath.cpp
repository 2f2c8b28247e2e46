#include "handlers/ReceivePath.h"

#include "handlers/WindowContext.h"
#include "ui/StatusLamps.h"

#include <QCoreApplication>
#include <QTextEdit>

namespace handlers {

ReceivePath::ReceivePath(WindowContext& window)
    : m_window(window)
{
    connect(window.MSComm1, &serial::SerialControl::OnComm, this, &ReceivePath::OnComm);
}

QString FaultText(serial::AnswerFault fault)
{
    switch (fault) {
    case serial::AnswerFault::BadChecksum:
        return QCoreApplication::translate("ReceivePath", "校验错误");
    case serial::AnswerFault::WrongAddress:
        return QCoreApplication::translate("ReceivePath", "地址不符");
    case serial::AnswerFault::WrongFunction:
        return QCoreApplication::translate("ReceivePath", "功能码不符");
    case serial::AnswerFault::NoAnswer:
    case serial::AnswerFault::TooShort:
    case serial::AnswerFault::TooLong:
    case serial::AnswerFault::WrongByteCount:
        break;
    }
    return QCoreApplication::translate("ReceivePath", "长度不符");
}

std::optional<serial::AnswerFault> RefuseBadAnswer(WindowContext& window, const serial::Bytes& answer)
{
    // Before any request has named its answer there is nothing to judge bytes by.
    if (window.state.AwaitedAnswer.length == 0)
        return std::nullopt;
    const auto fault = serial::CheckAnswer(window.state.AwaitedAnswer, answer);
    if (fault)
        window.view.txtState->setPlainText(QString::fromLatin1(serial::EchoText(answer)) + QLatin1Char('\n')
                                           + FaultText(*fault));
    return fault;
}

void ReceivePath::setHandler(std::int16_t pendingKind, ReplyHandler handler, RefusalHandler refused)
{
    m_handlers[pendingKind] = {std::move(handler), std::move(refused)};
}

void ReceivePath::OnComm()
{
    serial::SerialControl& comm = *m_window.MSComm1;
    if (comm.CommEvent() != serial::SerialControl::ComEvReceive)
        return;
    // The bytes may already have been taken by a command that reads the buffer itself.
    if (comm.InBufferCount() == 0)
        return;

    comm.setInputLen(m_window.state.ExpectedLength);
    const serial::Bytes answer = comm.Input();
    comm.setInBufferCount(0);
    m_window.view.txtState->setPlainText(QString::fromLatin1(serial::EchoText(answer)));

    const auto handling = m_handlers.find(m_window.state.PendingKind);
    if (handling != m_handlers.end()) {
        // A corrupt answer lights no green lamp: nothing came that could be used.
        if (const auto fault = RefuseBadAnswer(m_window, answer)) {
            if (handling->second.refused)
                handling->second.refused(FaultText(*fault));
            return;
        }
        if (handling->second.handler(answer) == ReplyOutcome::EndedEarly)
            return;
    }
    ui::BringToFront(m_window.view.imgConnected);
}

} // namespace handlers
