#include "handlers/ReceivePath.h"

#include "handlers/WindowContext.h"
#include "ui/StatusLamps.h"

#include <QTextEdit>

namespace serial {

ReceivePath::ReceivePath(WindowContext& window)
    : m_window(window)
{
    connect(window.MSComm1, &SerialControl::OnComm, this, &ReceivePath::OnComm);
}

void ReceivePath::setHandler(std::int16_t pendingKind, ReplyHandler handler)
{
    m_handlers[pendingKind] = std::move(handler);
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

    const auto handler = m_handlers.find(m_window.state.PendingKind);
    if (handler != m_handlers.end() && handler->second(answer) == ReplyOutcome::EndedEarly)
        return;
    BringToFront(m_window.view.imgConnected);
}

} // namespace serial
