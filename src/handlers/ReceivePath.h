#pragma once
// Every answer from the module comes through here: read ExpectedLength bytes, drop the rest,
// echo them in the status box, hand them to the command that awaits them (by PendingKind),
// then light the green lamp.

#include "link/Frame.h"

#include <QObject>
#include <functional>
#include <map>

struct WindowContext;

namespace serial {

enum class ReplyOutcome {
    Done,
    // The handling ended early; the green lamp is not lit.
    EndedEarly,
};

using ReplyHandler = std::function<ReplyOutcome(const Bytes& answer)>;

class ReceivePath : public QObject {
    Q_OBJECT
public:
    explicit ReceivePath(WindowContext& window);

    // The response handling of the command that sends with this PendingKind.
    void setHandler(std::int16_t pendingKind, ReplyHandler handler);

    // The serial control's receive event.
    void OnComm();

private:
    WindowContext& m_window;
    std::map<std::int16_t, ReplyHandler> m_handlers;
};

} // namespace serial
