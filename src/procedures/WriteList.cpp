#include "procedures/WriteList.h"

namespace procedures {

WriteList::WriteList(std::uint8_t address, std::uint8_t channel, std::vector<serial::SerialNumber> serials, bool verify)
    : m_address(address)
    , m_channel(channel)
    , m_serials(std::move(serials))
    , m_verify(verify)
    , m_written(m_serials.size())
{
    if (m_serials.empty())
        m_stage = Stage::Ended;
}

std::optional<Step> WriteList::next() const
{
    switch (m_stage) {
    case Stage::Writing: {
        const int position = int(m_position) + 1;
        return Step{serial::WriteSerialRequest(m_address, m_channel, std::uint8_t(position), m_serials[m_position]),
                    QStringLiteral("position %1").arg(position)};
    }
    case Stage::ReadingBack:
        return Step{serial::ReadSerialsRequest(m_address, m_channel, std::uint8_t(m_serials.size())),
                    QStringLiteral("read-back")};
    case Stage::Ended:
        break;
    }
    return std::nullopt;
}

void WriteList::take(const serial::Exchange& done)
{
    const bool answered = done.result == serial::ExchangeResult::Answered;
    if (m_stage == Stage::ReadingBack) {
        if (answered)
            m_readBack = storedList(m_address, m_channel, done.answer, int(m_serials.size()));
        m_stage = Stage::Ended;
        return;
    }
    if (!answered) {
        // The module is gone or garbled: nothing more is sent.
        m_stage = Stage::Ended;
        return;
    }
    const auto position = std::uint8_t(m_position + 1);
    PositionWritten& written = m_written[m_position];
    switch (serial::JudgeWrite(done.answer, position, m_serials[m_position])) {
    case serial::WriteOutcome::Stored:
        written.outcome = Written::Confirmed;
        break;
    case serial::WriteOutcome::NotStored:
        written.outcome = Written::Failed;
        break;
    case serial::WriteOutcome::EchoDiffers:
        written = {Written::EchoDiffers, serial::SerialAt(done.answer, serial::FirstDataByte),
                   serial::WrittenPosition(done.answer)};
        break;
    }
    if (++m_position < m_serials.size())
        return;
    m_stage = m_verify ? Stage::ReadingBack : Stage::Ended;
}

std::vector<int> WriteList::readBackDiffers() const
{
    std::vector<int> differ;
    for (std::size_t k = 0; m_readBack && k < m_serials.size(); ++k)
        if (m_readBack->at(qsizetype(k)) != SerialText(m_serials[k]))
            differ.push_back(int(k) + 1);
    return differ;
}

} // namespace procedures
