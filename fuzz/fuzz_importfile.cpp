// The serial-number file as the window's import and the companion's write read it.

#include "serials/ImportFile.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QBuffer file;
    file.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    file.open(QIODevice::ReadOnly);
    for (const auto& entry : serials::ReadImportFile(&file, 160).entries)
        serials::SerialFields(entry.text);
    return 0;
}
