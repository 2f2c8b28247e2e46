#include "sim/SimulatedModule.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace sim {

namespace {

constexpr std::uint8_t kReadHolding = 0x03;
constexpr std::uint8_t kReadInput = 0x04;
constexpr std::uint8_t kSetup = 0x06;
constexpr std::uint8_t kSubChangeAddress = 0x0B;
constexpr std::uint8_t kSubSearch = 0x0C;
constexpr std::uint8_t kSerials = 0x22;
constexpr std::uint8_t kSubReadIn = 0x01;
constexpr std::uint8_t kSubReadStored = 0x02;
constexpr std::uint8_t kSubWrite = 0x0C;
constexpr std::uint8_t kAddress = 0x25;
constexpr std::uint8_t kSubReadAddress = 0x02;

constexpr std::uint8_t kIllegalDataAddress = 0x02;
constexpr std::uint8_t kIllegalDataValue = 0x03;

constexpr std::uint8_t kStrayByte = 0xFF;

// Length of the request the buffer starts with: nothing while too few bytes are in to tell,
// 0 when the bytes start no request this module knows.
std::optional<std::size_t> RequestLength(std::span<const std::uint8_t> buffer)
{
    if (buffer.size() < 2)
        return std::nullopt;
    const std::uint8_t function = buffer[1];
    if (function == kReadHolding || function == kReadInput)
        return 8;
    if (function != kSetup && function != kSerials && function != kAddress)
        return 0;
    if (buffer.size() < 3)
        return std::nullopt;
    const std::uint8_t sub = buffer[2];
    switch (function) {
    case kSetup:
        return sub == kSubChangeAddress || sub == kSubSearch ? 8 : 0;
    case kSerials:
        return sub == kSubReadIn || sub == kSubReadStored ? 8 : sub == kSubWrite ? 15 : 0;
    default:
        return sub == kSubReadAddress ? 8 : 0;
    }
}

bool ValidChannel(int channel)
{
    return channel >= 1 && channel <= serial::ChannelCount;
}

bool ValidPosition(int position)
{
    return position >= 1 && position <= serial::PositionCount;
}

} // namespace

Micros LineTime(int baudRate, std::int64_t byteCount)
{
    // Computed from the start each time, so long answers do not gather rounding drift.
    return Micros(byteCount * 10 * 1'000'000 / std::max(baudRate, 1));
}

bool ParseFault(std::string_view text, Fault* fault, std::string* error)
{
    struct Name {
        std::string_view word;
        FaultKind kind;
        bool needsAmount;
    };
    static constexpr Name names[] = {
        {"no-answer", FaultKind::NoAnswer, false}, {"late", FaultKind::Late, true},
        {"truncate", FaultKind::Truncated, true},  {"bad-crc", FaultKind::BadCrc, false},
        {"stray", FaultKind::StrayBytes, true},    {"exception", FaultKind::Exception, true},
        {"slow", FaultKind::SlowBytes, true},      {"table-locked", FaultKind::TableLocked, false},
    };
    const std::size_t colon = text.find(':');
    const std::string_view word = text.substr(0, colon);
    const auto name = std::find_if(std::begin(names), std::end(names), [&](const Name& n) { return n.word == word; });
    if (name == std::end(names)) {
        if (error)
            *error = "unknown fault '" + std::string(word)
                + "' (no-answer, late:MS, truncate:N, bad-crc, stray:N, exception:CODE, slow:MS, table-locked)";
        return false;
    }
    int amount = 0;
    if (name->needsAmount) {
        const std::string_view number = colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), amount);
        const int highest = name->kind == FaultKind::Exception ? 255 : 60000;
        if (number.empty() || ec != std::errc() || end != number.data() + number.size() || amount < 0
            || amount > highest) {
            if (error)
                *error = "fault '" + std::string(word) + "' needs a number from 0 to " + std::to_string(highest);
            return false;
        }
    } else if (colon != std::string_view::npos) {
        if (error)
            *error = "fault '" + std::string(word) + "' takes no number";
        return false;
    }
    fault->kind = name->kind;
    fault->amount = amount;
    return true;
}

SimulatedModule::SimulatedModule(ModuleState state)
    : m_state(std::move(state))
{
}

Micros SimulatedModule::silenceTime() const
{
    // Above 19200 bit/s MODBUS-RTU fixes the gap at 1750 us instead of letting it shrink with the speed.
    return m_baudRate > 19200 ? Micros(1750) : Micros(LineTime(m_baudRate, 35).count() / 10);
}

void SimulatedModule::resetLine()
{
    m_received.clear();
    m_sendingFrom = Micros(0);
    m_lineBusyUntil = Micros(0);
}

std::vector<Answer> SimulatedModule::receive(std::span<const std::uint8_t> bytes, Micros at)
{
    // Half duplex: while the module drives the bus its receiver is off, so bytes that come in then
    // are lost, and so is the request they belong to. Answers thus never pile up faster than they go out.
    if (at > m_sendingFrom && at <= m_lineBusyUntil) {
        m_received.clear();
        return {};
    }
    m_received.insert(m_received.end(), bytes.begin(), bytes.end());
    std::vector<Answer> answers;
    for (;;) {
        const auto length = RequestLength(m_received);
        if (!length || (*length > 0 && m_received.size() < *length))
            break;
        if (*length == 0 || !serial::HasValidCrc(std::span(m_received).first(*length))) {
            m_received.erase(m_received.begin());
            continue;
        }
        const serial::Bytes request(m_received.begin(), m_received.begin() + static_cast<std::ptrdiff_t>(*length));
        m_received.erase(m_received.begin(), m_received.begin() + static_cast<std::ptrdiff_t>(*length));

        const std::uint8_t to = request[0];
        if (to == kBroadcastAddress) {
            respond(request); // carried out, never answered
            continue;
        }
        if (to != m_state.address && to != kWildcardAddress)
            continue;
        const Fault fault = m_fault;
        if (!fault.persistent)
            m_fault = {};
        std::optional<ModuleState> locked;
        if (fault.kind == FaultKind::TableLocked)
            locked = m_state;
        serial::Bytes body = fault.kind == FaultKind::Exception
            ? exception(request[1], static_cast<std::uint8_t>(fault.amount))
            : respond(request);
        if (locked) {
            for (int c = 0; c < serial::ChannelCount; ++c)
                m_state.channels[static_cast<std::size_t>(c)].stored = locked->channels[static_cast<std::size_t>(c)].stored;
        }
        if (fault.kind == FaultKind::NoAnswer)
            continue;

        serial::AppendCrc(body);
        Micros extraDelay{0};
        Micros gap{0};
        switch (fault.kind) {
        case FaultKind::BadCrc:
            body.back() ^= 0xFF;
            break;
        case FaultKind::Truncated:
            body.resize(std::min(body.size(), static_cast<std::size_t>(fault.amount)));
            break;
        case FaultKind::StrayBytes:
            body.insert(body.begin(), static_cast<std::size_t>(fault.amount), kStrayByte);
            break;
        case FaultKind::Late:
            extraDelay = std::chrono::milliseconds(fault.amount);
            break;
        case FaultKind::SlowBytes:
            gap = std::chrono::milliseconds(fault.amount);
            break;
        default:
            break;
        }
        if (body.empty())
            continue;

        // An answer starts after the turnaround, and never while an earlier one is still going out.
        const Micros turnaround = std::chrono::milliseconds(m_state.turnaroundMs) + extraDelay;
        const Micros start = std::max(at + turnaround, m_lineBusyUntil);
        if (start > m_lineBusyUntil)
            m_sendingFrom = start;
        Answer answer{std::move(body), {}};
        for (std::size_t i = 0; i < answer.bytes.size(); ++i)
            answer.due.push_back(start + LineTime(m_baudRate, static_cast<std::int64_t>(i + 1))
                                 + gap * static_cast<std::int64_t>(i));
        m_lineBusyUntil = answer.due.back();
        answers.push_back(std::move(answer));
    }
    return answers;
}

serial::Bytes SimulatedModule::respond(std::span<const std::uint8_t> request)
{
    switch (request[1]) {
    case kReadHolding:
    case kReadInput:
        return readValues(request);
    case kSetup:
        return request[2] == kSubChangeAddress ? changeAddress(request) : search(request);
    case kSerials:
        return request[2] == kSubReadIn ? readInSensor(request)
            : request[2] == kSubReadStored ? readStoredSerials(request)
                                           : writeSerial(request);
    default:
        return {m_state.address, kAddress, 0x02, m_state.address, 0x00};
    }
}

serial::Bytes SimulatedModule::exception(std::uint8_t function, std::uint8_t code) const
{
    return {m_state.address, static_cast<std::uint8_t>(function | 0x80), code};
}

// addr fn ch start 00 n -> addr fn 2n values (high byte first); register address = channel * 256 + position.
serial::Bytes SimulatedModule::readValues(std::span<const std::uint8_t> request) const
{
    const int channel = request[2];
    const int start = request[3];
    const int count = request[4] * 256 + request[5];
    if (count == 0)
        return exception(request[1], kIllegalDataValue);
    if (!ValidChannel(channel) || !ValidPosition(start) || start + count - 1 > serial::PositionCount)
        return exception(request[1], kIllegalDataAddress);
    // 160 values do not fit a one-byte count; the low byte is what a 16-bit register would keep.
    serial::Bytes answer{m_state.address, request[1], static_cast<std::uint8_t>(2 * count)};
    const Channel& values = m_state.channels[static_cast<std::size_t>(channel - 1)];
    for (int k = 0; k < count; ++k) {
        const std::uint16_t raw = values.values[static_cast<std::size_t>(start - 1 + k)];
        answer.push_back(static_cast<std::uint8_t>(raw >> 8));
        answer.push_back(static_cast<std::uint8_t>(raw & 0xFF));
    }
    return answer;
}

// addr 06 0B 00 00 new -> new 06 02 new 00
serial::Bytes SimulatedModule::changeAddress(std::span<const std::uint8_t> request)
{
    const std::uint8_t newAddress = request[5];
    if (request[4] != 0 || newAddress == kBroadcastAddress || newAddress >= kWildcardAddress)
        return exception(request[1], kIllegalDataValue);
    m_state.address = newAddress;
    return {newAddress, kSetup, 0x02, newAddress, 0x00};
}

// addr 06 0C first 01 count -> addr 06 count k1 .. kcount; each channel's table becomes what was found.
serial::Bytes SimulatedModule::search(std::span<const std::uint8_t> request)
{
    const int first = request[3];
    const int count = request[5];
    if (count > 0 && (!ValidChannel(first) || first + count - 1 > serial::ChannelCount))
        return exception(request[1], kIllegalDataAddress);
    serial::Bytes answer{m_state.address, kSetup, static_cast<std::uint8_t>(count)};
    for (int c = first; c < first + count; ++c) {
        Channel& channel = m_state.channels[static_cast<std::size_t>(c - 1)];
        const std::size_t found = std::min(channel.attached.size(), static_cast<std::size_t>(serial::PositionCount));
        channel.stored.fill(Rom{});
        std::copy_n(channel.attached.begin(), found, channel.stored.begin());
        answer.push_back(static_cast<std::uint8_t>(found));
    }
    return answer;
}

// addr 22 02 ch 00 n -> addr 22 8n serials; positions past the table read as empty.
serial::Bytes SimulatedModule::readStoredSerials(std::span<const std::uint8_t> request) const
{
    const int channel = request[3];
    const int count = request[5];
    if (!ValidChannel(channel))
        return exception(request[1], kIllegalDataAddress);
    serial::Bytes answer{m_state.address, kSerials, static_cast<std::uint8_t>(8 * count)};
    const Channel& table = m_state.channels[static_cast<std::size_t>(channel - 1)];
    for (int position = 1; position <= count; ++position) {
        const Rom rom = ValidPosition(position) ? table.stored[static_cast<std::size_t>(position - 1)] : Rom{};
        answer.insert(answer.end(), rom.begin(), rom.end());
    }
    return answer;
}

// addr 22 01 ch pos 04 -> addr 22 08 rom; only a single sensor on the wire can be told apart.
serial::Bytes SimulatedModule::readInSensor(std::span<const std::uint8_t> request)
{
    const int channel = request[3];
    const int position = request[4];
    Rom rom{};
    if (ValidChannel(channel) && ValidPosition(position)) {
        Channel& target = m_state.channels[static_cast<std::size_t>(channel - 1)];
        if (target.attached.size() == 1) {
            rom = target.attached.front();
            target.stored[static_cast<std::size_t>(position - 1)] = rom;
        }
    }
    serial::Bytes answer{m_state.address, kSerials, 0x08};
    answer.insert(answer.end(), rom.begin(), rom.end());
    return answer;
}

// addr 22 0C ch pos rom -> addr 22 0C rom pos; an unusable channel or position echoes zeros instead.
serial::Bytes SimulatedModule::writeSerial(std::span<const std::uint8_t> request)
{
    const int channel = request[3];
    const int position = request[4];
    Rom rom{};
    if (ValidChannel(channel) && ValidPosition(position)) {
        std::copy_n(request.begin() + 5, rom.size(), rom.begin());
        m_state.channels[static_cast<std::size_t>(channel - 1)].stored[static_cast<std::size_t>(position - 1)] = rom;
    }
    serial::Bytes answer{m_state.address, kSerials, kSubWrite};
    answer.insert(answer.end(), rom.begin(), rom.end());
    answer.push_back(request[4]);
    return answer;
}

} // namespace sim
