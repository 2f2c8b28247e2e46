#pragma once
// Replacing a failed sensor: the stored list read (the entry there before), the one attached sensor
// read in, a decision, the new serial number written and read back. When the decision is no, the
// entry there before is written back should the module have taken the new sensor in while reading
// it, and read back once more.

#include "procedures/Procedure.h"

namespace procedures {

class ReplaceSensor : public Procedure {
public:
    enum class Outcome {
        Running,
        AwaitingDecision, // read in: decide(), then go on
        Failed,           // a request failed; its report says why
        NoSensor,         // no sensor recognised: nothing was written
        NotStored,        // the module did not confirm the write
        ReadBackDiffers,  // written, but the position reads back otherwise
        Replaced,         // written and read back: ready to be recorded
        Cancelled,        // no; the position holds what it held
        Restored,         // no; the module had taken the new sensor in, and the entry before is back
        NotRestored,      // no; the module had taken the new sensor in, and the entry before is not back
    };

    // `listLength`: the entries read of the stored list, `position` among them.
    ReplaceSensor(std::uint8_t address, std::uint8_t channel, int position, int listLength);

    std::optional<Step> next() const override;
    void take(const serial::Exchange& done) override;
    // While AwaitingDecision: whether the new serial number is written.
    void decide(bool write);

    Outcome outcome() const { return m_outcome; }
    int position() const { return m_position; }
    // The entry there before, as read ("00 00 00 00 00 00 00 00" for none).
    const QString& before() const { return m_before; }
    // The sensor there before; empty when none was.
    QString old() const;
    // The sensor read in.
    const QString& fresh() const { return m_fresh; }
    // What the position read back last; empty when it could not be read.
    const QString& readBack() const { return m_readBack; }

private:
    enum class Stage { Before, ReadIn, Decision, Write, ReadBack, CancelRead, Restore, RestoreRead, Ended };

    Step listStep(const QString& what) const;
    void end(Outcome outcome);

    std::uint8_t m_address;
    std::uint8_t m_channel;
    int m_position;
    int m_listLength;
    Stage m_stage = Stage::Before;
    Outcome m_outcome = Outcome::Running;
    QString m_before;
    serial::SerialNumber m_beforeSerial{};
    serial::SerialNumber m_freshSerial{};
    QString m_fresh;
    QString m_readBack;
};

} // namespace procedures
