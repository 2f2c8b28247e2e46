// comm.set as the serial panel reads it at the start: whatever it holds, the panel gets a port
// and a speed it lists.

#include "InputFile.h"
#include "serial/SettingsFiles.h"
#include "serial/PortMap.h"
#include "serial/SerialTransport.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto settings = serial::ReadCommSettings(InputFile(data, size, QStringLiteral("comm.set")).path());
    if (settings
        && (settings->portNumber < serial::FirstPortNumber || settings->portNumber > serial::LastPortNumber
            || std::ranges::find(serial::LineSpeeds, settings->baudRate) == serial::LineSpeeds.end()))
        std::abort();
    return 0;
}
