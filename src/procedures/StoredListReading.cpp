#include "procedures/StoredListReading.h"

namespace procedures {

ReadStoredList::ReadStoredList(std::uint8_t address, std::uint8_t channel, int count)
    : m_address(address)
    , m_channel(channel)
    , m_count(count)
{
}

std::optional<Step> ReadStoredList::next() const
{
    if (m_asked)
        return std::nullopt;
    return Step{serial::ReadSerialsRequest(m_address, m_channel, std::uint8_t(m_count)),
                QStringLiteral("channel %1").arg(m_channel)};
}

void ReadStoredList::take(const serial::Exchange& done)
{
    m_asked = true;
    if (done.result == serial::ExchangeResult::Answered)
        m_serials = storedList(m_address, m_channel, done.answer, m_count);
    else
        m_failure = done;
}

} // namespace procedures
