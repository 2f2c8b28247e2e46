// The serial-number file as the window's import and the companion's write read it: never more
// entries than the file declares and the list holds.

#include "sensors/ImportFile.h"

#include <QBuffer>
#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const int maxEntries : {sensors::MaxImportedEntries, 160}) {
        QBuffer file;
        file.setData(reinterpret_cast<const char*>(data), qsizetype(size));
        file.open(QIODevice::ReadOnly);
        const sensors::ImportReading reading = sensors::ReadImportFile(&file, maxEntries);
        if (reading.entries.size() > maxEntries || (reading.count && reading.entries.size() > std::max<qsizetype>(*reading.count, 0)))
            std::abort();
        for (const auto& entry : reading.entries)
            sensors::SerialFields(entry.text);
    }
    return 0;
}
