// The bus monitor's frame splitter over any sequence of written chunks, received chunks, silences and
// line speeds, and the meaning of every frame it gives: what a passive listener on a noisy bus meets.

#include "FuzzBytes.h"
#include "monitor/FrameMeaning.h"
#include "monitor/FrameSplitter.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t receivedBytes = 0;
    std::size_t framedBytes = 0;
    monitor::FrameSplitter splitter([&](monitor::Frame&& frame) {
        if (frame.direction == monitor::Direction::Received)
            framedBytes += frame.bytes.size();
        if (frame.bytes.empty() || (frame.role == monitor::Role::Stray && frame.bytes.size() > monitor::FrameSplitter::StrayPiece))
            std::abort();
        monitor::CommandOf(frame);
        monitor::Meaning(frame);
    });

    FuzzBytes in(data, size);
    monitor::Stamp at;
    while (!in.empty()) {
        const std::uint8_t op = in.byte();
        at.monoUs += std::int64_t(op >> 2) * 250; // up to 16 ms between events
        switch (op & 3) {
        case 0: splitter.sent(in.chunk(), at); break;
        case 1: {
            const auto chunk = in.chunk();
            receivedBytes += chunk.size();
            splitter.received(chunk, at);
            break;
        }
        case 2: splitter.quiet(at.monoUs); break;
        default: splitter.setBaudRate(int(in.byte()) * 300); break;
        }
    }
    splitter.finish();
    if (framedBytes != receivedBytes)
        std::abort(); // every byte heard belongs to exactly one frame
    return 0;
}
