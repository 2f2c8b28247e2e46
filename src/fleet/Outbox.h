#pragma once
// Delivers readings to the broker in the order they were taken, whatever the connection does.
// While connected and nothing waits in the spool, a reading goes straight out; otherwise it joins
// the spool's end, and the spool is delivered from its head once connected. A message leaves the
// spool only when the broker has acknowledged it (QoS 1); what was not acknowledged when the
// connection went goes out again, so a reading may arrive twice but never goes missing. When the
// disk cannot take a reading while connected, it goes straight out, ahead of older ones: late order
// rather than a loss.

#include "fleet/Spool.h"

#include <deque>
#include <functional>
#include <optional>

namespace fleet {

class Outbox {
public:
    // Hands a message to the broker connection with QoS 1: its message id, or nothing when it could not.
    using Publish = std::function<std::optional<int>(const Message&)>;

    Outbox(Spool& spool, Publish publish);

    // False (and why) when the reading could go neither out nor into the spool; the spool counts it
    // as dropped then.
    bool post(const Message& message, QString* error);

    void connected();
    // Also at the end: what is under way stays in the spool for the next run.
    void disconnected();
    void acknowledged(int messageId);

    // While held, nothing more is taken from the spool (the monitor is ending).
    void hold() { m_held = true; }
    // Messages handed out and not yet acknowledged.
    std::size_t inFlight() const { return m_loans.size(); }

    // Called when the spool has been delivered to its end.
    std::function<void()> onDrained;

private:
    struct Loan {
        int messageId = 0;
        bool acknowledged = false;
        std::optional<Spool::Entry> spooled; // nothing: went straight out, held here
        Message message;
    };

    void pump();
    bool publishDirect(const Message& message);
    // The connection is gone: what went straight out and was not acknowledged joins the spool.
    void respoolDirect();

    // Enough to keep the line to the broker busy without holding much of the spool in memory.
    static constexpr std::size_t Window = 32;

    Spool& m_spool;
    Publish m_publish;
    std::deque<Loan> m_loans; // in the order handed out
    bool m_connected = false;
    bool m_held = false;
};

} // namespace fleet
