// comm.set as the serial panel reads it at the start.

#include "InputFile.h"
#include "core/SettingsFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ReadCommSettings(InputFile(data, size, QStringLiteral("comm.set")).path());
    return 0;
}
