#include "sim/ModuleState.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

// Hundredths of a degree the module can report: 40000 is the highest, 40001 (-255.35) the lowest raw value.
constexpr int kLowestHundredths = -25535;
constexpr int kHighestHundredths = 40000;

constexpr int kDefaultFrom = 2200;
constexpr int kDefaultStep = 5;

std::uint8_t DallasCrc8(const std::uint8_t* data, int length)
{
    std::uint8_t crc = 0;
    for (int i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C) : static_cast<std::uint8_t>(crc >> 1);
    }
    return crc;
}

struct ChannelPlan {
    bool given = false;
    int sensors = 0;
    int from = kDefaultFrom;
    int step = kDefaultStep;
    std::optional<int> stored;
    std::vector<Rom> explicitSensors;
};

struct ValueOverride {
    int channel;
    int position;
    std::uint16_t raw;
};

std::vector<std::string_view> SplitWords(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::optional<int> ParseInt(std::string_view word, int lowest, int highest)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

std::optional<unsigned> ParseHex(std::string_view word, std::size_t maxDigits)
{
    if (word.empty() || word.size() > maxDigits)
        return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
    if (ec != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

// "21.5", "-5.25", "30": degrees with at most two decimals, as hundredths.
std::optional<int> ParseDegrees(std::string_view word)
{
    bool negative = false;
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    const std::size_t dot = word.find('.');
    const std::string_view whole = word.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : word.substr(dot + 1);
    if (whole.empty() || fraction.size() > 2 || (dot != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    const auto wholeValue = ParseInt(whole, 0, 100000);
    const auto fractionValue = fraction.empty() ? std::optional<int>(0) : ParseInt(fraction, 0, 99);
    if (!wholeValue || !fractionValue)
        return std::nullopt;
    const int hundredths = *wholeValue * 100 + (fraction.size() == 1 ? *fractionValue * 10 : *fractionValue);
    return negative ? -hundredths : hundredths;
}

std::optional<int> ParseTemperature(std::string_view word)
{
    const auto hundredths = ParseDegrees(word);
    if (!hundredths || *hundredths < kLowestHundredths || *hundredths > kHighestHundredths)
        return std::nullopt;
    return hundredths;
}

// A value word: a temperature, one of the two fault words, or a raw value "0xHHHH".
std::optional<std::uint16_t> ParseValue(std::string_view word)
{
    if (word == "not-wired")
        return kNotWired;
    if (word == "not-recognised")
        return kNotRecognised;
    if (word.starts_with("0x") || word.starts_with("0X")) {
        const auto raw = ParseHex(word.substr(2), 4);
        return raw ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*raw)) : std::nullopt;
    }
    const auto hundredths = ParseTemperature(word);
    return hundredths ? std::optional<std::uint16_t>(RawOfHundredths(*hundredths)) : std::nullopt;
}

class Parser {
public:
    std::optional<ModuleState> parse(std::string_view text, std::string* error)
    {
        int lineNumber = 0;
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
            ++lineNumber;
            if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
                line = line.substr(0, hash);
            const auto words = SplitWords(line);
            if (words.empty())
                continue;
            if (std::string message = parseLine(words); !message.empty()) {
                if (error)
                    *error = "line " + std::to_string(lineNumber) + ": " + message;
                return std::nullopt;
            }
        }
        if (std::string message = build(); !message.empty()) {
            if (error)
                *error = message;
            return std::nullopt;
        }
        return m_state;
    }

private:
    std::string parseLine(const std::vector<std::string_view>& w)
    {
        const std::string keyword(w[0]);
        if (keyword == "address") {
            const auto address = w.size() == 2 ? ParseInt(w[1], 1, kWildcardAddress - 1) : std::nullopt;
            if (!address)
                return "address needs one number from 1 to 249";
            m_state.address = static_cast<std::uint8_t>(*address);
            return {};
        }
        if (keyword == "turnaround") {
            const auto ms = w.size() == 2 ? ParseInt(w[1], 0, 10000) : std::nullopt;
            if (!ms)
                return "turnaround needs milliseconds from 0 to 10000";
            m_state.turnaroundMs = *ms;
            return {};
        }
        if (keyword == "channel")
            return parseChannel(w);
        if (keyword == "sensor")
            return parseSensor(w);
        if (keyword == "value")
            return parseValue(w);
        return "unknown keyword '" + keyword + "'";
    }

    static std::optional<int> channelNumber(std::string_view word) { return ParseInt(word, 1, serial::ChannelCount); }

    std::string parseChannel(const std::vector<std::string_view>& w)
    {
        const auto channel = w.size() >= 2 ? channelNumber(w[1]) : std::nullopt;
        if (!channel)
            return "channel needs a channel number from 1 to 10";
        ChannelPlan& plan = m_plans[*channel - 1];
        if (plan.given)
            return "channel " + std::to_string(*channel) + " is described twice";
        plan.given = true;
        bool sawSensors = false;
        for (std::size_t i = 2; i < w.size(); i += 2) {
            if (i + 1 >= w.size())
                return "'" + std::string(w[i]) + "' needs a value";
            const std::string_view key = w[i];
            const std::string_view word = w[i + 1];
            if (key == "sensors") {
                const auto count = ParseInt(word, 0, serial::PositionCount);
                if (!count)
                    return "sensors needs a count from 0 to 160";
                plan.sensors = *count;
                sawSensors = true;
            } else if (key == "from") {
                const auto from = ParseTemperature(word);
                if (!from)
                    return "from needs a temperature from -255.35 to 400.00";
                plan.from = *from;
            } else if (key == "step") {
                const auto step = ParseDegrees(word);
                if (!step)
                    return "step needs degrees with at most two decimals";
                plan.step = *step;
            } else if (key == "stored") {
                const auto stored = ParseInt(word, 0, serial::PositionCount);
                if (!stored)
                    return "stored needs a count from 0 to 160";
                plan.stored = *stored;
            } else {
                return "unknown channel setting '" + std::string(key) + "'";
            }
        }
        if (!sawSensors)
            return "channel needs 'sensors <count>'";
        return {};
    }

    std::string parseSensor(const std::vector<std::string_view>& w)
    {
        const auto channel = w.size() >= 2 ? channelNumber(w[1]) : std::nullopt;
        if (!channel || w.size() != 10)
            return "sensor needs a channel number and eight hex bytes";
        Rom rom{};
        for (std::size_t i = 0; i < rom.size(); ++i) {
            const auto byte = ParseHex(w[i + 2], 2);
            if (!byte)
                return "'" + std::string(w[i + 2]) + "' is not a hex byte";
            rom[i] = static_cast<std::uint8_t>(*byte);
        }
        m_plans[*channel - 1].explicitSensors.push_back(rom);
        return {};
    }

    std::string parseValue(const std::vector<std::string_view>& w)
    {
        if (w.size() != 4)
            return "value needs a channel, a position and a value";
        const auto channel = channelNumber(w[1]);
        const auto position = ParseInt(w[2], 1, serial::PositionCount);
        if (!channel || !position)
            return "value needs a channel from 1 to 10 and a position from 1 to 160";
        const auto raw = ParseValue(w[3]);
        if (!raw)
            return "'" + std::string(w[3])
                + "' is neither a temperature (-255.35 to 400.00), not-wired, not-recognised nor 0xHHHH";
        m_overrides.push_back({*channel, *position, *raw});
        return {};
    }

    std::string build()
    {
        for (int c = 1; c <= serial::ChannelCount; ++c) {
            const ChannelPlan& plan = m_plans[c - 1];
            Channel& channel = m_state.channels[c - 1];
            for (int i = 0; i < plan.sensors; ++i)
                channel.attached.push_back(GeneratedRom(c, i));
            channel.attached.insert(channel.attached.end(), plan.explicitSensors.begin(), plan.explicitSensors.end());
            const int count = static_cast<int>(channel.attached.size());
            if (count > serial::PositionCount)
                return "channel " + std::to_string(c) + " has more than 160 sensors";
            const int stored = plan.stored.value_or(count);
            if (stored > count)
                return "channel " + std::to_string(c) + " stores more sensors than are attached";
            channel.values.fill(kNotWired);
            for (int i = 0; i < count; ++i) {
                const int hundredths = plan.from + plan.step * i;
                if (hundredths < kLowestHundredths || hundredths > kHighestHundredths)
                    return "channel " + std::to_string(c) + ": the temperatures leave -255.35 to 400.00";
                channel.values[static_cast<std::size_t>(i)] = RawOfHundredths(hundredths);
            }
            for (int i = 0; i < stored; ++i)
                channel.stored[static_cast<std::size_t>(i)] = channel.attached[static_cast<std::size_t>(i)];
        }
        for (const ValueOverride& o : m_overrides)
            m_state.channels[o.channel - 1].values[static_cast<std::size_t>(o.position - 1)] = o.raw;
        return {};
    }

    ModuleState m_state;
    std::array<ChannelPlan, serial::ChannelCount> m_plans{};
    std::vector<ValueOverride> m_overrides;
};

} // namespace

std::uint16_t RawOfHundredths(int hundredths)
{
    return static_cast<std::uint16_t>(hundredths < 0 ? hundredths + 65536 : hundredths);
}

Rom GeneratedRom(int channel, int index)
{
    // Multiplying by an odd constant is a bijection on 32 bits, so no two sensors share a code.
    const std::uint32_t mixed = static_cast<std::uint32_t>(channel * 256 + index + 1) * 2654435761u;
    Rom rom{0x28,
            static_cast<std::uint8_t>(mixed),
            static_cast<std::uint8_t>(mixed >> 8),
            static_cast<std::uint8_t>(mixed >> 16),
            static_cast<std::uint8_t>(mixed >> 24),
            0x00,
            0x00,
            0x00};
    rom[7] = DallasCrc8(rom.data(), 7);
    return rom;
}

std::string_view DefaultStateText()
{
    return R"(# Built-in state of the simulated module.
address 1
turnaround 10
channel 1 sensors 40 from 20.50 step 0.02
channel 2 sensors 40 from 21.50 step 0.02
channel 3 sensors 40 from 22.50 step 0.02
channel 4 sensors 40 from 23.50 step 0.02
channel 5 sensors 40 from 24.50 step 0.02
channel 6 sensors 40 from 25.50 step 0.02
channel 7 sensors 40 from 26.50 step 0.02
channel 8 sensors 40 from 27.50 step 0.02
channel 9 sensors 40 from 28.50 step 0.02
# The bench channel: one sensor for reading in, its table still empty.
channel 10 sensors 1 from 29.50 stored 0
value 2 7 not-recognised
value 3 12 not-wired
value 6 40 not-recognised
value 9 3 -5.25
)";
}

ModuleState DefaultState()
{
    return *ParseState(DefaultStateText(), nullptr);
}

std::optional<ModuleState> ParseState(std::string_view text, std::string* error)
{
    return Parser().parse(text, error);
}

std::optional<ModuleState> LoadStateFile(const std::string& path, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error)
            *error = path + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::string message;
    auto state = ParseState(text.str(), &message);
    if (!state && error)
        *error = path + ": " + message;
    return state;
}

} // namespace sim
