// The simulator's state file (qxsim --state).

#include "sim/ModuleState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    sim::ParseState(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    return 0;
}
