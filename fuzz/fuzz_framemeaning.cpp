// The meaning of any frame with any request beside it: the words the monitor and the companion's
// --trace and sniff print for it.

#include "FuzzBytes.h"
#include "monitor/FrameMeaning.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes in(data, size);
    const std::uint8_t kind = in.byte();
    monitor::Frame frame;
    frame.direction = kind & 1 ? monitor::Direction::Sent : monitor::Direction::Received;
    frame.role = monitor::Role((kind >> 1) % 5);
    frame.checksum = monitor::Checksum((kind >> 4) % 3);
    const auto request = in.chunk();
    frame.request.assign(request.begin(), request.end());
    frame.answers = frame.request.empty() ? 0 : 1;
    const auto bytes = in.rest();
    frame.bytes.assign(bytes.begin(), bytes.end());

    monitor::RecogniseRequest(frame.bytes);
    monitor::CommandOf(frame);
    monitor::Meaning(frame);
    return 0;
}
