#pragma once
// One frame of bus traffic as the monitor records it: its bytes, when they came, which way they went,
// what the checksum says and which request it answers. Plain C++ so that the window's monitor and the
// companion's --trace and sniff share it.

#include "serial/Frame.h"

#include <cstdint>

namespace monitor {

enum class Direction : std::uint8_t {
    Sent,     // written by this program
    Received, // read from the line (in the passive mode, everything heard)
};

enum class Checksum : std::uint8_t {
    Good,
    Bad,
    None, // a fragment or stray bytes: there is no checksum to test
};

enum class Role : std::uint8_t {
    Request,
    Answer,
    Exception, // a refusal: function code with 0x80, an exception code
    Fragment,  // the start of a frame that stopped short
    Stray,     // bytes that belong to no frame: noise, a flood, leftovers
    Timeout,   // no bytes: the answer the request awaited did not come within its wait
};

struct Frame {
    std::uint64_t number = 0;  // 1, 2, ... in the order recorded
    std::int64_t monoUs = 0;   // monotonic clock at its first byte, microseconds
    std::int64_t wallMs = 0;   // wall-clock time at its first byte, milliseconds since 1970
    Direction direction = Direction::Received;
    Role role = Role::Stray;
    Checksum checksum = Checksum::None;
    serial::Bytes bytes;
    std::uint64_t answers = 0;  // number of the request it answers; 0 for none
    std::int64_t latencyUs = -1; // from that request to this frame's first byte; -1 for none
    serial::Bytes request;      // that request's bytes, when known, so the answer can be decoded
};

} // namespace monitor
