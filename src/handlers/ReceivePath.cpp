#include "handlers/ReceivePath.h"

#include "handlers/WindowContext.h"
#include "ui/StatusLamps.h"

#include <QCoreApplication>
#include <QTextEdit>

namespace serial {

ReceivePath::ReceivePath(WindowContext& window)
    : m_window(window)
{
    connect(window.MSComm1, &SerialControl::OnComm, this, &ReceivePath::OnComm);
}

QString FaultText(AnswerFault fault)
{
    switch (fault) {
    case AnswerFault::BadChecksum:
        return QCoreApplication::translate("ReceivePath", "校验错误");
    case AnswerFault::WrongAddress:
        return QCoreApplication::translate("ReceivePath", "地址不符");
    case AnswerFault::WrongFunction:
        return QCoreApplication::translate("ReceivePath", "功能码不符");
    case AnswerFault::NoAnswer:
    case AnswerFault::TooShort:
    case AnswerFault::TooLong:
    case AnswerFault::WrongByteCount:
        break;
    }
    return QCoreApplication::translate("ReceivePath", "长度不符");
}

std::optional<AnswerFault> RefuseBadAnswer(WindowContext& window, const Bytes& answer)
{
    // Before any request has named its answer there is nothing to judge bytes by.
    if (window.state.AwaitedAnswer.length == 0)
        return std::nullopt;
    const auto fault = CheckAnswer(window.state.AwaitedAnswer, answer);
    if (fault)
        window.view.txtState->setPlainText(QString::fromLatin1(EchoText(answer)) + QLatin1Char('\n')
                                           + FaultText(*fault));
    return fault;
}

void ReceivePath::setHandler(std::int16_t pendingKind, ReplyHandler handler, RefusalHandler refused)
{
    m_handlers[pendingKind] = {std::move(handler), std::move(refused)};
}

void ReceivePath::OnComm()
{
    SerialControl& comm = *m_window.MSComm1;
    if (comm.CommEvent() != SerialControl::ComEvReceive)
        return;
    // The bytes may already have been taken by a command that reads the buffer itself.
    if (comm.InBufferCount() == 0)
        return;

    comm.setInputLen(m_window.state.ExpectedLength);
    const Bytes answer = comm.Input();
    comm.setInBufferCount(0);
    m_window.view.txtState->setPlainText(QString::fromLatin1(EchoText(answer)));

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
    BringToFront(m_window.view.imgConnected);
}

} // namespace serial
