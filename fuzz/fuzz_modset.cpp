// ModSet.set as the module settings panel reads it at the start.

#include "InputFile.h"
#include "core/SettingsFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ReadModuleSettings(InputFile(data, size, QStringLiteral("ModSet.set")).path());
    return 0;
}
