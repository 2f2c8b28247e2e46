#include "fleet/Outbox.h"

#include <algorithm>

namespace fleet {

Outbox::Outbox(Spool& spool, Publish publish)
    : m_spool(spool)
    , m_publish(std::move(publish))
{
}

bool Outbox::post(const Message& message, QString* error)
{
    if (m_connected) {
        // Straight out when nothing older waits; otherwise behind the spool, or straight out after
        // all when the disk has no room for it.
        if (m_spool.isEmpty()) {
            if (publishDirect(message))
                return true;
            respoolDirect(); // the connection is going: the readings under way first, in order
        }
        if (m_spool.append(message, error, Spool::WhenFull::Refuse)) {
            pump();
            return true;
        }
        if (publishDirect(message))
            return true;
    }
    return m_spool.append(message, error);
}

bool Outbox::publishDirect(const Message& message)
{
    const auto id = m_publish(message);
    if (id)
        m_loans.push_back({*id, false, std::nullopt, message});
    return id.has_value();
}

void Outbox::respoolDirect()
{
    QString ignored; // a reading the spool cannot keep is counted in its dropped
    for (const Loan& loan : m_loans)
        if (!loan.spooled && !loan.acknowledged)
            m_spool.append(loan.message, &ignored);
    std::erase_if(m_loans, [](const Loan& loan) { return !loan.spooled; });
}

void Outbox::connected()
{
    m_connected = true;
    pump();
}

void Outbox::disconnected()
{
    m_connected = false;
    std::erase_if(m_loans, [](const Loan& loan) { return loan.spooled.has_value(); });
    respoolDirect();
    m_spool.rewind();
}

void Outbox::acknowledged(int messageId)
{
    const auto loan = std::ranges::find(m_loans, messageId, &Loan::messageId);
    if (loan == m_loans.end())
        return;
    loan->acknowledged = true;
    const bool fromSpool = !m_spool.isEmpty();
    while (!m_loans.empty() && m_loans.front().acknowledged) {
        if (m_loans.front().spooled)
            m_spool.release(*m_loans.front().spooled);
        m_loans.pop_front();
    }
    pump();
    if (fromSpool && m_spool.isEmpty() && onDrained)
        onDrained();
}

void Outbox::pump()
{
    while (m_connected && !m_held && m_loans.size() < Window) {
        auto entry = m_spool.next();
        if (!entry)
            return;
        const auto id = m_publish(entry->message);
        if (!id) {
            m_spool.putBack(*entry);
            return;
        }
        m_loans.push_back({*id, false, entry, {}});
    }
}

} // namespace fleet
