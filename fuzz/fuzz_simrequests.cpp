// The simulated module hearing any bytes on its line, in chunks and silences, under each fault mode:
// what qxsim gets from any client on a pseudo-terminal, a serial port or TCP.

#include "FuzzBytes.h"
#include "sim/SimulatedModule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes in(data, size);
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
