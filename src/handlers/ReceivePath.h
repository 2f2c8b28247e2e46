#pragma once
// Every answer from the module comes through here: read ExpectedLength bytes, drop the rest,
// echo them in the status box, check them against the request, hand them to the command that
// awaits them (by PendingKind), then light the green lamp.

#include "serial/Protocol.h"

#include <QObject>
#include <functional>
#include <map>
#include <optional>

namespace handlers {

struct WindowContext;

enum class ReplyOutcome {
    Done,
    // The handling ended early; the green lamp is not lit.
    EndedEarly,
};

using ReplyHandler = std::function<ReplyOutcome(const serial::Bytes& answer)>;
// Told what was wrong with an answer that was refused, in the words of the status box.
using RefusalHandler = std::function<void(const QString& fault)>;

// "校验错误", "地址不符", "功能码不符" or "长度不符".
QString FaultText(serial::AnswerFault fault);

// Checks bytes taken as the answer to the request last sent. A refused answer is echoed with
// what is wrong with it on a line of its own, and its fault is returned: nothing of it may be used.
std::optional<serial::AnswerFault> RefuseBadAnswer(WindowContext& window, const serial::Bytes& answer);

class ReceivePath : public QObject {
    Q_OBJECT
public:
    explicit ReceivePath(WindowContext& window);

    // The response handling of the command that sends with this PendingKind; `refused` shows a
    // refused answer where the handling would have shown the good one.
    void setHandler(std::int16_t pendingKind, ReplyHandler handler, RefusalHandler refused = {});

    // The serial control's receive event.
    void OnComm();

private:
    WindowContext& m_window;
    struct Handling {
        ReplyHandler handler;
        RefusalHandler refused;
    };
    std::map<std::int16_t, Handling> m_handlers;
};

} // namespace handlers
