#pragma once
// Cuts the byte chunks of a line into frames. Written chunks are the program's own requests, one frame
// each. Received bytes are cut where a frame of a known length ends with a good checksum (the module's
// answers and requests, standard MODBUS reads and writes, exceptions), and where the line falls silent
// for 3.5 characters (at least 1.75 ms); what is left over becomes a frame with a bad checksum, a
// fragment or stray bytes. Each frame is tied to the request it answers. Plain C++, no timers: the
// caller stamps the chunks and says when time has passed.

#include "serial/Protocol.h"
#include "monitor/TrafficFrame.h"

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace monitor {

// When a chunk was taken off the line.
struct Stamp {
    std::int64_t monoUs = 0;
    std::int64_t wallMs = 0;
};

// Silence that ends a frame at this line speed: 3.5 characters of 10 bits, at least 1750 us.
std::int64_t SilenceUs(int baudRate);

class FrameSplitter {
public:
    // The longest frame of the module: 160 serial numbers of 8 bytes.
    static constexpr std::size_t MaxFrame = 8 * 160 + 5;
    // Stray bytes are given out in pieces of at most this many.
    static constexpr std::size_t StrayPiece = 256;

    using Sink = std::function<void(Frame&&)>;
    explicit FrameSplitter(Sink sink);

    void setBaudRate(int baudRate) { m_baudRate = baudRate > 0 ? baudRate : 9600; }
    int baudRate() const { return m_baudRate; }
    std::int64_t silenceUs() const { return SilenceUs(m_baudRate); }

    void sent(std::span<const std::uint8_t> bytes, Stamp at);
    void received(std::span<const std::uint8_t> bytes, Stamp at);
    // Nothing has come until `nowUs`: what is pending ends when the line has been silent long enough.
    void quiet(std::int64_t nowUs);
    // Ends what is pending (the port closes).
    void finish();
    // The answer to the last request did not come within `waitUs` of it: a row saying so, stamped
    // when that time was up (nothing when no request is known).
    void timedOut(std::int64_t waitUs, Stamp now);
    bool hasPending() const { return !m_pending.empty(); }

private:
    enum class Probe { Frame, Waiting, Nothing };
    Probe probe(std::size_t at, bool final, std::size_t* length);
    void cut(bool final);
    bool continuesFrame(std::span<const std::uint8_t> bytes) const;
    void emitFrame(std::size_t length, Checksum checksum);
    void emitLeftover(std::size_t length);
    void drop(std::size_t length);
    Stamp stampAt(std::size_t index) const;
    void deliver(Frame&& frame);

    struct Mark {
        std::uint64_t index; // absolute number of the chunk's first byte
        Stamp at;
    };
    struct LastRequest {
        std::uint64_t number;
        serial::Bytes bytes;
        std::int64_t monoUs;
        serial::AnswerShape answer;
    };

    Sink m_sink;
    int m_baudRate = 9600;
    std::uint64_t m_next = 1;
    serial::Bytes m_pending;
    std::uint64_t m_base = 0; // absolute number of m_pending[0]
    std::vector<Mark> m_marks;
    std::int64_t m_lastUs = 0;
    std::size_t m_scanFrom = 0;    // no frame starts before this position
    std::size_t m_headChecked = 0; // the candidates of position 0 up to this length failed
    std::optional<LastRequest> m_request;
};

} // namespace monitor
