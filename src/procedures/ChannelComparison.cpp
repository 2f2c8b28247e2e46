#include "procedures/ChannelComparison.h"

namespace procedures {

CompareChannel::CompareChannel(std::uint8_t address, std::uint8_t channel, int count, QStringList expected)
    : m_address(address)
    , m_channel(channel)
    , m_count(count)
    , m_expected(std::move(expected))
{
}

std::optional<Step> CompareChannel::next() const
{
    switch (m_stage) {
    case Stage::StoredList:
        return Step{serial::ReadSerialsRequest(m_address, m_channel, std::uint8_t(m_count)),
                    QStringLiteral("channel %1").arg(m_channel)};
    case Stage::Values:
        return Step{serial::MeasurementRequest(m_address, 3, m_channel, 1, std::uint8_t(m_count)),
                    QStringLiteral("values of channel %1").arg(m_channel)};
    case Stage::Ended:
        break;
    }
    return std::nullopt;
}

void CompareChannel::take(const serial::Exchange& done)
{
    if (done.result != serial::ExchangeResult::Answered) {
        m_stage = Stage::Ended;
        return;
    }
    if (m_stage == Stage::StoredList) {
        m_stored = storedList(m_address, m_channel, done.answer, m_count);
        m_stage = Stage::Values;
        return;
    }
    const std::vector<std::uint16_t> raw = serial::DecodeRegisters(done.answer, std::size_t(m_count));
    m_rows = sensors::CompareChannel(m_expected, m_stored, sensors::FoundByMeasurement(m_stored, raw),
                                     sensors::ReadingPositions(raw));
    m_stage = Stage::Ended;
}

} // namespace procedures
