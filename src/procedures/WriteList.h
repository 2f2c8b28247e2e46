#pragma once
// Writing a list of serial numbers at positions 1, 2, ... of a channel, each write judged by the
// module's echo, and with verification the list read back once every position was written.

#include "procedures/Procedure.h"

#include <vector>

namespace procedures {

enum class Written { Confirmed, Failed, EchoDiffers, NotSent };

struct PositionWritten {
    Written outcome = Written::NotSent;
    serial::SerialNumber echoed{}; // what the module echoed (EchoDiffers)
    int echoedPosition = 0;
};

class WriteList : public Procedure {
public:
    WriteList(std::uint8_t address, std::uint8_t channel, std::vector<serial::SerialNumber> serials, bool verify);

    std::optional<Step> next() const override;
    void take(const serial::Exchange& done) override;

    const std::vector<serial::SerialNumber>& serials() const { return m_serials; }
    // Index p - 1 holds position p. A request that fails ends the writing: the rest are not sent.
    const std::vector<PositionWritten>& written() const { return m_written; }
    // The list read back: only with verification, after every position was sent, and when the read
    // succeeded.
    const std::optional<QStringList>& readBack() const { return m_readBack; }
    // The positions (from 1) whose entry reads back other than was written.
    std::vector<int> readBackDiffers() const;

private:
    enum class Stage { Writing, ReadingBack, Ended };

    std::uint8_t m_address;
    std::uint8_t m_channel;
    std::vector<serial::SerialNumber> m_serials;
    bool m_verify;
    Stage m_stage = Stage::Writing;
    std::size_t m_position = 0; // the index being written
    std::vector<PositionWritten> m_written;
    std::optional<QStringList> m_readBack;
};

} // namespace procedures
