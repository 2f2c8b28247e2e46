// The delimited-text reader under every settings, user and serial-number file: fields, whole
// numbers and the end, asked for in any order over any bytes.

#include "FuzzBytes.h"
#include "core/DelimitedText.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes in(data, size);
    const std::uint8_t asks = in.byte(); // two bits per question, taken in turn
    const auto text = in.rest();
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(text.data()), qsizetype(text.size()));
    buffer.open(QIODevice::ReadOnly);
    DelimitedReader reader(&buffer);
    for (int k = 0; !buffer.atEnd() && k < 4096; ++k) {
        switch ((asks >> (2 * (k % 4))) & 3) {
        case 0: reader.nextField(); break;
        case 1: reader.nextInt16(); break;
        case 2: reader.atEnd(); break;
        default: DecodeFieldBytes(reader.nextField().value_or(QString()).toUtf8()); break;
        }
    }
    return 0;
}
