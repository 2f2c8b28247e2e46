// The bus monitor's frame splitter. First one exchange with the simulated module, its answer arriving
// in chunks of any size with pauses shorter than the silence between frames: the splitter must give
// the answer whole, with a good checksum, tied to its request. Then any sequence of written chunks,
// received chunks, silences and line speeds, and the meaning of every frame it gives: what a passive
// listener on a noisy bus meets.

#include "FuzzRequest.h"
#include "monitor/FrameMeaning.h"
#include "monitor/FrameSplitter.h"
#include "sim/SimulatedModule.h"

#include <algorithm>
#include <cstdlib>

namespace {

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

void CheckExchange(FuzzBytes& in)
{
    const serial::Request request = RequestOf(Kind(in.byte() % KindCount), in);
    sim::SimulatedModule module;
    const auto answers = module.receive(request.frame, sim::Micros(0));
    // The simulated module answers a table read past its 160 positions too, longer than any frame the
    // monitor expects; neither the window nor the companion asks for one.
    if (std::ranges::any_of(answers, [](const sim::Answer& a) { return a.bytes.size() > monitor::FrameSplitter::MaxFrame; }))
        return;
    std::vector<monitor::Frame> frames;
    monitor::FrameSplitter splitter([&](monitor::Frame&& frame) { frames.push_back(std::move(frame)); });
    monitor::Stamp at;
    splitter.sent(request.frame, at);
    for (const sim::Answer& answer : answers) {
        for (std::span<const std::uint8_t> rest = answer.bytes; !rest.empty();) {
            const std::uint8_t cut = in.byte();
            const auto chunk = rest.first(std::min<std::size_t>(rest.size(), 1 + cut % 64));
            rest = rest.subspan(chunk.size());
            // The chunk's time on the wire, and a pause of up to half the silence.
            at.monoUs += std::int64_t(chunk.size()) * 10'000'000 / splitter.baudRate()
                         + splitter.silenceUs() / 2 * (cut >> 6) / 3;
            splitter.received(chunk, at);
        }
        splitter.finish();
    }
    bool whole = frames.size() == 1 + answers.size();
    for (std::size_t k = 0; whole && k < answers.size(); ++k) {
        const monitor::Frame& frame = frames[k + 1];
        whole = frame.bytes == answers[k].bytes && frame.checksum == monitor::Checksum::Good
                && frame.answers == frames[0].number
                && (frame.role == monitor::Role::Answer || frame.role == monitor::Role::Exception);
    }
    Check(whole);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes in(data, size);
    CheckExchange(in);

    std::size_t receivedBytes = 0;
    std::size_t framedBytes = 0;
    monitor::FrameSplitter splitter([&](monitor::Frame&& frame) {
        if (frame.direction == monitor::Direction::Received)
            framedBytes += frame.bytes.size();
        Check(!frame.bytes.empty()
              && (frame.role != monitor::Role::Stray || frame.bytes.size() <= monitor::FrameSplitter::StrayPiece));
        monitor::CommandOf(frame);
        monitor::Meaning(frame);
    });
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
    Check(framedBytes == receivedBytes); // every byte heard belongs to exactly one frame
    return 0;
}
