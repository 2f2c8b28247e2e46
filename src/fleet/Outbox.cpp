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
    // Straight out only when nothing older waits; messages sent this way exist only while the spool
    // is empty, so putting them back (respoolDirect) keeps the order.
    if (m_connected && m_spool.isEmpty()) {
        if (const auto id = m_publish(message)) {
            m_loans.push_back({*id, false, std::nullopt, message});
            return true;
        }
        if (!respoolDirect(error))
            return false;
    }
    if (!m_spool.append(message, error))
        return false;
    pump();
    return true;
}

bool Outbox::respoolDirect(QString* error)
{
    bool ok = true;
    for (const Loan& loan : m_loans)
        if (!loan.spooled && !loan.acknowledged)
            ok = m_spool.append(loan.message, error) && ok;
    std::erase_if(m_loans, [](const Loan& loan) { return !loan.spooled; });
    return ok;
}

void Outbox::connected()
{
    m_connected = true;
    pump();
}

void Outbox::disconnected()
{
    m_connected = false;
    QString ignored; // a spool that cannot be written has been reported at the post that failed
    std::erase_if(m_loans, [](const Loan& loan) { return loan.spooled.has_value(); });
    respoolDirect(&ignored);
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
