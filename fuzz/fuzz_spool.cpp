// The fleet monitor's spool read back after a crash: every message it holds handed out, then
// released, as the monitor delivers them once the broker is back; a new one appended, and the
// spool closed and opened again: only that one is left.

#include "InputFile.h"
#include "fleet/FleetConfig.h"
#include "fleet/Spool.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const InputFile file(data, size, QStringLiteral("spool"));
    fleet::Spool spool(file.path(), fleet::MinimumSpoolBytes);
    QString error;
    if (!spool.open(&error))
        return 0;
    const qint64 held = spool.count();
    qint64 handedOut = 0;
    while (const auto entry = spool.next()) {
        if (entry->message.topic.isEmpty() || entry->message.payload.contains('\n'))
            std::abort();
        spool.release(*entry);
        ++handedOut;
    }
    if (handedOut != held || spool.count() != 0 || !spool.isEmpty())
        std::abort();
    const fleet::Message added{"qx/fuzz/1/1", "{}", false};
    if (!spool.append(added, &error))
        std::abort();
    spool.close();

    fleet::Spool again(file.path(), fleet::MinimumSpoolBytes);
    if (!again.open(&error))
        std::abort();
    const auto left = again.next();
    if (!left || left->message.topic != added.topic || left->message.payload != added.payload || again.next())
        std::abort();
    return 0;
}
