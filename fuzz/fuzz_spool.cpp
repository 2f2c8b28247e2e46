// The fleet monitor's spool read back after a crash: every message it holds handed out, then
// released, as the monitor delivers them once the broker is back.

#include "InputFile.h"
#include "fleet/FleetConfig.h"
#include "fleet/Spool.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const InputFile file(data, size, QStringLiteral("spool"));
    fleet::Spool spool(file.path(), fleet::MinimumSpoolBytes);
    QString error;
    if (!spool.open(&error))
        return 0;
    while (const auto entry = spool.next())
        spool.release(*entry);
    spool.append({"qx/fuzz/1/1", "{}", false}, &error);
    spool.close();
    return 0;
}
