// ModSet.set as the module settings panel reads it at the start: nothing its save would refuse
// may come out of it.

#include "InputFile.h"
#include "serial/SettingsFiles.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto settings = serial::ReadModuleSettings(InputFile(data, size, QStringLiteral("ModSet.set")).path());
    if (settings && serial::CheckModuleSettings(settings->deviceAddress, settings->channelCount, settings->sensorsPerChannel))
        std::abort();
    return 0;
}
