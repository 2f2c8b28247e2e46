#pragma once
// Reading a channel's stored serial-number list.

#include "procedures/Procedure.h"

namespace procedures {

class ReadStoredList : public Procedure {
public:
    ReadStoredList(std::uint8_t address, std::uint8_t channel, int count);

    std::optional<Step> next() const override;
    void take(const serial::Exchange& done) override;

    // The entries, once read; nothing before, or when the request failed (see failure()).
    const std::optional<QStringList>& result() const { return m_serials; }
    const std::optional<serial::Exchange>& failure() const { return m_failure; }

private:
    std::uint8_t m_address;
    std::uint8_t m_channel;
    int m_count;
    bool m_asked = false;
    std::optional<QStringList> m_serials;
    std::optional<serial::Exchange> m_failure;
};

} // namespace procedures
