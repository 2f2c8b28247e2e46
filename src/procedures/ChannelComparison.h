#pragma once
// Comparing a channel: its stored list and its values read, then set beside the expected list
// (sensors::CompareChannel).

#include "procedures/Procedure.h"
#include "sensors/Comparison.h"

#include <vector>

namespace procedures {

class CompareChannel : public Procedure {
public:
    // `expected` may be empty: then only the stored and the found are compared.
    CompareChannel(std::uint8_t address, std::uint8_t channel, int count, QStringList expected);

    std::optional<Step> next() const override;
    void take(const serial::Exchange& done) override;

    // One row per position, once both reads have succeeded; nothing when one failed.
    const std::optional<std::vector<sensors::PositionRow>>& result() const { return m_rows; }
    const QStringList& expected() const { return m_expected; }

private:
    enum class Stage { StoredList, Values, Ended };

    std::uint8_t m_address;
    std::uint8_t m_channel;
    int m_count;
    QStringList m_expected;
    Stage m_stage = Stage::StoredList;
    QStringList m_stored;
    std::optional<std::vector<sensors::PositionRow>> m_rows;
};

} // namespace procedures
