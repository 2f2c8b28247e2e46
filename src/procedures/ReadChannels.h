#pragma once
// Reading channels: one measurement request per channel, in the order given.

#include "procedures/Procedure.h"

#include <vector>

namespace procedures {

struct ChannelValues {
    int channel = 0;
    std::vector<std::uint16_t> raw;         // value k is position start + k; empty when not read
    std::optional<serial::Exchange> failure; // how the request ended when it gave no values
};

class ReadChannels : public Procedure {
public:
    struct Settings {
        std::uint8_t address = 1;
        std::uint8_t function = 3;
        std::vector<int> channels;
        std::uint8_t start = 1;
        std::uint8_t count = 1;
        // A module that does not answer a channel is not asked for the rest (a refusal goes on).
        bool stopWhenSilent = false;
    };
    explicit ReadChannels(Settings settings);

    std::optional<Step> next() const override;
    void take(const serial::Exchange& done) override;
    // Ends after the request under way.
    void stop() { m_ended = true; }

    // One entry per channel asked, in order; after a lost line (or a silence, when so set) the rest
    // are not asked.
    const std::vector<ChannelValues>& result() const { return m_read; }

private:
    Settings m_settings;
    std::vector<ChannelValues> m_read;
    bool m_ended = false;
};

} // namespace procedures
