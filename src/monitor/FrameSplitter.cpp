#include "monitor/FrameSplitter.h"

#include "monitor/FrameMeaning.h"

#include <algorithm>
#include <array>

namespace monitor {

namespace {

constexpr std::uint8_t SearchSub = 0x0C;

// The lengths a frame that starts with these bytes can have, shortest first.
struct Candidates {
    std::array<std::size_t, 12> lengths{};
    std::size_t count = 0;
    bool needMore = false; // a length depends on a byte not yet here

    void add(std::size_t length)
    {
        if (length >= 4 && length <= FrameSplitter::MaxFrame && count < lengths.size())
            lengths[count++] = length;
    }
    std::span<const std::size_t> all() const { return std::span(lengths).first(count); }
};

bool PlausibleAddress(std::uint8_t address)
{
    return address <= 247 || address == serial::WildcardAddress;
}

bool KnownFunction(std::uint8_t function)
{
    switch (function) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x0F: case 0x10:
    case serial::SerialTableFunction: case serial::ReadAddressFunction:
        return true;
    default:
        return false;
    }
}

Candidates CandidatesOf(std::span<const std::uint8_t> s)
{
    Candidates c;
    if (s.size() < 2) {
        c.needMore = true;
        return c;
    }
    const std::uint8_t function = s[1];
    if (!PlausibleAddress(s[0]) || !KnownFunction(function & ~serial::ExceptionFlag))
        return c;
    if (function & serial::ExceptionFlag) {
        c.add(serial::ExceptionLength);
        return c;
    }
    auto byteAt = [&](std::size_t i) -> std::optional<std::size_t> {
        if (i < s.size())
            return s[i];
        c.needMore = true;
        return std::nullopt;
    };
    switch (function) {
    case 0x01:
    case 0x02:
        c.add(8);
        if (const auto count = byteAt(2))
            c.add(5 + *count);
        break;
    case 0x03:
    case 0x04:
        c.add(8);
        if (const auto count = byteAt(2)) {
            c.add(5 + *count);
            // The module keeps only the low byte of a count above 255 (up to 320 for 160 values).
            if (*count <= 64)
                c.add(5 + *count + 256);
        }
        break;
    case 0x05:
        c.add(8);
        break;
    case serial::SettingFunction:
        c.add(7); // address change answer
        c.add(8);
        if (const auto count = byteAt(2))
            c.add(5 + *count); // search answer
        break;
    case 0x0F:
    case 0x10:
        c.add(8);
        if (const auto count = byteAt(6))
            c.add(9 + *count);
        break;
    case serial::SerialTableFunction:
        c.add(8);
        c.add(13);
        c.add(14);
        c.add(15);
        if (const auto count = byteAt(2))
            for (std::size_t k = 0; k <= 5; ++k) // 8 bytes a serial number, the count's low byte kept
                c.add(5 + *count + 256 * k);
        break;
    case serial::ReadAddressFunction:
        c.add(7);
        c.add(8);
        break;
    }
    std::sort(c.lengths.begin(), c.lengths.begin() + static_cast<std::ptrdiff_t>(c.count));
    return c;
}

} // namespace

std::int64_t SilenceUs(int baudRate)
{
    return std::max<std::int64_t>(1750, 35'000'000LL / std::max(baudRate, 1));
}

FrameSplitter::FrameSplitter(Sink sink)
    : m_sink(std::move(sink))
{
}

void FrameSplitter::sent(std::span<const std::uint8_t> bytes, Stamp at)
{
    // The line has turned round: whatever was coming in has ended.
    finish();
    for (std::size_t from = 0; from < bytes.size(); from += MaxFrame) {
        const auto piece = bytes.subspan(from, std::min(MaxFrame, bytes.size() - from));
        Frame frame;
        frame.direction = Direction::Sent;
        frame.role = Role::Request;
        frame.monoUs = at.monoUs;
        frame.wallMs = at.wallMs;
        frame.bytes.assign(piece.begin(), piece.end());
        const auto known = RecogniseRequest(piece);
        // The search request's 0x00 after the checksum is not covered by it.
        const std::size_t covered = known && known->command == Command::Search ? 8 : piece.size();
        frame.checksum = piece.size() < 4 ? Checksum::None
            : serial::HasValidCrc(piece.first(covered))  ? Checksum::Good
                                                          : Checksum::Bad;
        const std::uint64_t number = m_next;
        deliver(std::move(frame));
        if (known)
            m_request = LastRequest{number, serial::Bytes(piece.begin(), piece.end()), at.monoUs, known->answer};
        else
            m_request.reset();
    }
}

void FrameSplitter::received(std::span<const std::uint8_t> bytes, Stamp at)
{
    if (bytes.empty())
        return;
    if (!m_pending.empty()) {
        // The silence before these bytes: the time since the last chunk less the time they took on the wire.
        const std::int64_t wireUs = static_cast<std::int64_t>(bytes.size()) * 10'000'000 / m_baudRate;
        if (at.monoUs - m_lastUs - wireUs >= silenceUs() && !continuesFrame(bytes))
            finish();
    }
    m_marks.push_back({m_base + m_pending.size(), at});
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    m_lastUs = at.monoUs;
    cut(false);
}

void FrameSplitter::quiet(std::int64_t nowUs)
{
    if (!m_pending.empty() && nowUs - m_lastUs >= silenceUs())
        finish();
}

void FrameSplitter::finish()
{
    cut(true);
}

void FrameSplitter::timedOut(std::int64_t waitUs, Stamp now)
{
    if (!m_request)
        return;
    Frame frame;
    frame.direction = Direction::Received;
    frame.role = Role::Timeout;
    frame.monoUs = m_request->monoUs + waitUs;
    frame.wallMs = now.wallMs - (now.monoUs - frame.monoUs) / 1000;
    frame.answers = m_request->number;
    frame.latencyUs = waitUs;
    frame.request = m_request->bytes;
    // The request stays the awaited one: an answer later still is shown as its answer.
    deliver(std::move(frame));
}

// A gap that only the computer's scheduling made: the bytes complete the frame that was under way.
bool FrameSplitter::continuesFrame(std::span<const std::uint8_t> bytes) const
{
    serial::Bytes joined = m_pending;
    joined.insert(joined.end(), bytes.begin(), bytes.end());
    const Candidates c = CandidatesOf(joined);
    return std::ranges::any_of(c.all(), [&](std::size_t length) {
        return length > m_pending.size() && length <= joined.size()
            && serial::HasValidCrc(std::span(joined).first(length));
    });
}

FrameSplitter::Probe FrameSplitter::probe(std::size_t at, bool final, std::size_t* length)
{
    const auto s = std::span<const std::uint8_t>(m_pending).subspan(at);
    // The awaited answer is taken at the length its request calls for: its first bytes may end in a
    // good checksum of their own by chance. Only silence lets a shorter frame stand in its place.
    if (at == 0 && m_request && s.size() >= 2 && serial::AddressFits(m_request->answer, s[0])
        && s[1] == m_request->answer.function) {
        const std::size_t awaited = m_request->answer.length;
        if (s.size() >= awaited && serial::HasValidCrc(s.first(awaited))) {
            *length = awaited;
            return Probe::Frame;
        }
        if (s.size() < awaited && !final)
            return Probe::Waiting;
    }
    const Candidates c = CandidatesOf(s);
    bool waiting = c.needMore;
    for (const std::size_t candidate : c.all()) {
        if (candidate > s.size()) {
            waiting = true;
            continue;
        }
        if (at == 0 && candidate <= m_headChecked)
            continue;
        if (!serial::HasValidCrc(s.first(candidate)))
            continue;
        *length = candidate;
        // The search request is followed by a 0x00 byte outside its checksum.
        if (candidate == 8 && s[1] == serial::SettingFunction && s[2] == SearchSub) {
            if (s.size() > 8)
                *length = s[8] == 0 ? 9 : 8;
            else if (!final)
                return Probe::Waiting;
        }
        return Probe::Frame;
    }
    if (at == 0)
        m_headChecked = s.size();
    return waiting && !final ? Probe::Waiting : Probe::Nothing;
}

void FrameSplitter::cut(bool final)
{
    while (!m_pending.empty()) {
        std::size_t length = 0;
        const Probe head = probe(0, final, &length);
        if (head == Probe::Frame) {
            emitFrame(length, Checksum::Good);
            continue;
        }
        if (head == Probe::Waiting)
            return;
        // Nothing starts at the first byte: up to where something does, the bytes are left over.
        std::size_t at = std::max<std::size_t>(1, m_scanFrom);
        Probe found = Probe::Nothing;
        for (; at < m_pending.size(); ++at) {
            found = probe(at, final, &length);
            if (found != Probe::Nothing)
                break;
        }
        if (found == Probe::Frame) {
            emitLeftover(at);
            continue;
        }
        if (final) {
            emitLeftover(m_pending.size());
            return;
        }
        m_scanFrom = at;
        // A flood: bytes that can start nothing, more than any frame is long, go out without waiting.
        if (at <= MaxFrame)
            return;
        emitLeftover(at);
    }
}

void FrameSplitter::emitFrame(std::size_t length, Checksum checksum)
{
    const auto bytes = std::span<const std::uint8_t>(m_pending).first(length);
    const Stamp at = stampAt(0);
    Frame frame;
    frame.direction = Direction::Received;
    frame.checksum = checksum;
    frame.monoUs = at.monoUs;
    frame.wallMs = at.wallMs;
    frame.bytes.assign(bytes.begin(), bytes.end());

    const bool exception = length >= 2 && (bytes[1] & serial::ExceptionFlag);
    bool answers = false;
    if (m_request && length >= 2 && serial::AddressFits(m_request->answer, bytes[0])) {
        const std::uint8_t function = m_request->answer.function;
        answers = exception ? bytes[1] == (function | serial::ExceptionFlag)
                            : bytes[1] == function && length == m_request->answer.length;
    }
    std::optional<KnownRequest> heard;
    if (answers) {
        frame.role = exception ? Role::Exception : Role::Answer;
        frame.answers = m_request->number;
        frame.latencyUs = at.monoUs - m_request->monoUs;
        frame.request = m_request->bytes;
    } else if (!exception && (heard = RecogniseRequest(bytes))) {
        frame.role = Role::Request; // another master's, heard on the bus
    } else {
        frame.role = exception ? Role::Exception : Role::Answer;
    }
    const std::uint64_t number = m_next;
    deliver(std::move(frame));
    if (heard)
        m_request = LastRequest{number, serial::Bytes(bytes.begin(), bytes.end()), at.monoUs, heard->answer};
    drop(length);
}

// Bytes that are no good frame: the awaited answer or a known frame with a bad checksum, the start of
// one cut short, or stray bytes.
void FrameSplitter::emitLeftover(std::size_t length)
{
    while (length > 0) {
        const auto s = std::span<const std::uint8_t>(m_pending).first(length);
        std::size_t expected = 0;
        bool awaited = false;
        if (s.size() >= 2 && m_request && serial::AddressFits(m_request->answer, s[0])) {
            const std::uint8_t function = m_request->answer.function;
            if (s[1] == function)
                expected = m_request->answer.length;
            else if (s[1] == (function | serial::ExceptionFlag))
                expected = serial::ExceptionLength;
            awaited = expected > 0;
        }
        if (!awaited && s.size() >= 2) {
            const Candidates c = CandidatesOf(s);
            if (std::ranges::find(c.all(), s.size()) != c.all().end())
                expected = s.size();
            else if (c.count > 0 && s.size() < c.lengths[0])
                expected = c.lengths[0];
        }
        if (expected > 0 && s.size() >= expected) {
            emitFrame(expected, Checksum::Bad);
            length -= expected;
            continue;
        }
        const Stamp at = stampAt(0);
        Frame frame;
        frame.monoUs = at.monoUs;
        frame.wallMs = at.wallMs;
        if (expected > 0) {
            frame.role = Role::Fragment; // cut short: there is no checksum to test
            frame.bytes.assign(s.begin(), s.end());
            if (awaited) {
                frame.answers = m_request->number;
                frame.latencyUs = at.monoUs - m_request->monoUs;
                frame.request = m_request->bytes;
            }
        } else {
            frame.role = Role::Stray;
            frame.bytes.assign(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(std::min(length, StrayPiece)));
        }
        const std::size_t taken = frame.bytes.size();
        deliver(std::move(frame));
        drop(taken);
        length -= taken;
    }
}

void FrameSplitter::drop(std::size_t length)
{
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(length));
    m_base += length;
    m_scanFrom = m_scanFrom > length ? m_scanFrom - length : 0;
    m_headChecked = 0;
    // Keep the mark of the chunk that holds the new first byte.
    auto keep = std::ranges::upper_bound(m_marks, m_base, {}, &Mark::index);
    if (keep != m_marks.begin())
        --keep;
    m_marks.erase(m_marks.begin(), keep);
    if (m_pending.empty())
        m_marks.clear();
}

Stamp FrameSplitter::stampAt(std::size_t index) const
{
    const std::uint64_t absolute = m_base + index;
    auto mark = std::ranges::upper_bound(m_marks, absolute, {}, &Mark::index);
    return mark == m_marks.begin() ? Stamp{} : std::prev(mark)->at;
}

void FrameSplitter::deliver(Frame&& frame)
{
    frame.number = m_next++;
    m_sink(std::move(frame));
}

} // namespace monitor
