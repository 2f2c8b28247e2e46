#include "procedures/SensorReplacement.h"

#include "sensors/Comparison.h"

namespace procedures {

ReplaceSensor::ReplaceSensor(std::uint8_t address, std::uint8_t channel, int position, int listLength)
    : m_address(address)
    , m_channel(channel)
    , m_position(position)
    , m_listLength(std::max(position, listLength))
{
}

QString ReplaceSensor::old() const
{
    return sensors::IsBlankSerial(m_before) ? QString() : m_before;
}

Step ReplaceSensor::listStep(const QString& what) const
{
    return {serial::ReadSerialsRequest(m_address, m_channel, std::uint8_t(m_listLength)), what};
}

std::optional<Step> ReplaceSensor::next() const
{
    const auto position = std::uint8_t(m_position);
    switch (m_stage) {
    case Stage::Before:
        return listStep(QStringLiteral("channel %1").arg(m_channel));
    case Stage::ReadIn:
        return Step{serial::ReadInRequest(m_address, m_channel, position), QStringLiteral("read-in")};
    case Stage::Write:
        return Step{serial::WriteSerialRequest(m_address, m_channel, position, m_freshSerial),
                    QStringLiteral("write at position %1").arg(m_position)};
    case Stage::Restore:
        return Step{serial::WriteSerialRequest(m_address, m_channel, position, m_beforeSerial),
                    QStringLiteral("write at position %1").arg(m_position)};
    case Stage::ReadBack:
    case Stage::CancelRead:
    case Stage::RestoreRead:
        return listStep(QStringLiteral("read-back"));
    case Stage::Decision:
    case Stage::Ended:
        break;
    }
    return std::nullopt;
}

void ReplaceSensor::end(Outcome outcome)
{
    m_outcome = outcome;
    m_stage = Stage::Ended;
}

void ReplaceSensor::take(const serial::Exchange& done)
{
    const bool answered = done.result == serial::ExchangeResult::Answered;
    // The entry at the position, when the request was a read of the list that succeeded.
    auto entry = [&]() -> QString {
        m_readBack = answered ? storedList(m_address, m_channel, done.answer, m_listLength).value(m_position - 1)
                              : QString();
        return m_readBack;
    };
    switch (m_stage) {
    case Stage::Before:
        if (!answered)
            return end(Outcome::Failed);
        m_before = entry();
        m_beforeSerial = serial::StoredSerialAt(done.answer, std::size_t(m_position - 1));
        m_stage = Stage::ReadIn;
        return;
    case Stage::ReadIn: {
        if (!answered)
            return end(Outcome::Failed);
        const serial::ReadInAnswer readIn = serial::DecodeReadIn(done.answer);
        if (!readIn.recognised)
            return end(Outcome::NoSensor);
        m_freshSerial = readIn.serial;
        m_fresh = SerialText(readIn.serial);
        m_stage = Stage::Decision;
        m_outcome = Outcome::AwaitingDecision;
        return;
    }
    case Stage::Write:
        if (!answered)
            return end(Outcome::Failed);
        if (serial::JudgeWrite(done.answer, std::uint8_t(m_position), m_freshSerial) != serial::WriteOutcome::Stored)
            return end(Outcome::NotStored);
        m_stage = Stage::ReadBack;
        return;
    case Stage::ReadBack:
        if (!answered)
            return end(Outcome::Failed);
        return end(entry() == m_fresh ? Outcome::Replaced : Outcome::ReadBackDiffers);
    case Stage::CancelRead:
        if (!answered || entry() == m_before)
            return end(Outcome::Cancelled);
        m_stage = Stage::Restore;
        return;
    case Stage::Restore:
        // Whatever the write's answer, the read shows whether the entry is back.
        m_stage = Stage::RestoreRead;
        return;
    case Stage::RestoreRead:
        return end(answered && entry() == m_before ? Outcome::Restored : Outcome::NotRestored);
    case Stage::Decision:
    case Stage::Ended:
        break;
    }
}

void ReplaceSensor::decide(bool write)
{
    if (m_stage != Stage::Decision)
        return;
    m_outcome = Outcome::Running;
    m_stage = write ? Stage::Write : Stage::CancelRead;
}

} // namespace procedures
