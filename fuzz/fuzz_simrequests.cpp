// The simulated module hearing any bytes on its line, in chunks and silences, under each fault mode:
// what qxsim gets from any client on a pseudo-terminal, a serial port or TCP. First, one whole request
// with its checksum: the module's answer must be what the tool's checks accept, or a refusal.

#include "FuzzBytes.h"
#include "serial/Protocol.h"
#include "monitor/FrameMeaning.h"
#include "sim/SimulatedModule.h"

#include <cstdlib>

namespace {

bool IsRefusal(std::span<const std::uint8_t> answer)
{
    return answer.size() == serial::ExceptionLength && (answer[1] & serial::ExceptionFlag) && serial::HasValidCrc(answer);
}

void AnswerOneRequest(std::span<const std::uint8_t> body)
{
    serial::Bytes request(body.begin(), body.end());
    serial::AppendCrc(request);
    const auto known = monitor::RecogniseRequest(request);
    sim::SimulatedModule module;
    for (const sim::Answer& answer : module.receive(request, sim::Micros(0))) {
        if (answer.due.size() != answer.bytes.size())
            std::abort();
        if (known && known->command != monitor::Command::OtherFunction && !IsRefusal(answer.bytes)
            && serial::CheckAnswer(known->answer, answer.bytes))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes in(data, size);
    AnswerOneRequest(in.chunk());

    sim::SimulatedModule module;
    const std::uint8_t fault = in.byte();
    module.setFault({sim::FaultKind(fault % 8), in.byte(), bool(fault & 0x80)});
    sim::Micros at{0};
    while (!in.empty()) {
        const std::uint8_t op = in.byte();
        at += sim::Micros(std::int64_t(op >> 2) * 1000);
        switch (op & 3) {
        case 0: module.lineSilent(); break;
        case 1: module.resetLine(); break;
        default: module.receive(in.chunk(), at); break;
        }
    }
    return 0;
}
