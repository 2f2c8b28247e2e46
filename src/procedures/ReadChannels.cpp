#include "procedures/ReadChannels.h"

namespace procedures {

ReadChannels::ReadChannels(Settings settings)
    : m_settings(std::move(settings))
{
    m_read.reserve(m_settings.channels.size());
}

std::optional<Step> ReadChannels::next() const
{
    if (m_ended || m_read.size() >= m_settings.channels.size())
        return std::nullopt;
    const int channel = m_settings.channels[m_read.size()];
    return Step{serial::MeasurementRequest(m_settings.address, m_settings.function, std::uint8_t(channel),
                                           m_settings.start, m_settings.count),
                QStringLiteral("channel %1").arg(channel)};
}

void ReadChannels::take(const serial::Exchange& done)
{
    ChannelValues values{m_settings.channels[m_read.size()], {}, {}};
    switch (done.result) {
    case serial::ExchangeResult::Answered:
        values.raw = serial::DecodeRegisters(done.answer, m_settings.count);
        break;
    case serial::ExchangeResult::Refused:
        values.failure = done;
        break;
    case serial::ExchangeResult::NoAnswer:
    case serial::ExchangeResult::BadAnswer:
        values.failure = done;
        m_ended = m_ended || m_settings.stopWhenSilent;
        break;
    case serial::ExchangeResult::LineLost:
        // A port gone away does not come back by itself: asking on would only repeat the loss.
        values.failure = done;
        m_ended = true;
        break;
    }
    m_read.push_back(std::move(values));
}

} // namespace procedures
