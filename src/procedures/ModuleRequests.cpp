#include "procedures/ModuleRequests.h"

namespace procedures {

OneRequest::OneRequest(Step step)
    : m_step(std::move(step))
{
}

std::optional<Step> OneRequest::next() const
{
    return m_asked ? std::nullopt : std::optional(m_step);
}

void OneRequest::take(const serial::Exchange& done)
{
    m_asked = true;
    if (done.result == serial::ExchangeResult::Answered)
        m_answer = done.answer;
}

Search::Search(std::uint8_t address, std::uint8_t firstChannel, std::uint8_t channelCount)
    : OneRequest({serial::SearchRequest(address, firstChannel, channelCount), QStringLiteral("search")})
    , m_channelCount(channelCount)
{
}

std::optional<std::vector<int>> Search::result() const
{
    return answer() ? std::optional(serial::DecodeSearchCounts(*answer(), m_channelCount)) : std::nullopt;
}

ReadAddress::ReadAddress()
    : OneRequest({serial::ReadAddressRequest(), QStringLiteral("address")})
{
}

std::optional<int> ReadAddress::result() const
{
    return answer() ? std::optional<int>(serial::DecodeAddress(*answer())) : std::nullopt;
}

ChangeAddress::ChangeAddress(std::uint8_t present, std::uint8_t newAddress)
    : OneRequest({serial::ChangeAddressRequest(present, newAddress), QStringLiteral("address change")})
    , m_newAddress(newAddress)
{
}

std::optional<int> ChangeAddress::result() const
{
    return answer() ? std::optional<int>(serial::DecodeAddress(*answer())) : std::nullopt;
}

ReadIn::ReadIn(std::uint8_t address, std::uint8_t channel, std::uint8_t position)
    : OneRequest({serial::ReadInRequest(address, channel, position), QStringLiteral("read-in")})
{
}

std::optional<serial::ReadInAnswer> ReadIn::result() const
{
    return answer() ? std::optional(serial::DecodeReadIn(*answer())) : std::nullopt;
}

} // namespace procedures
