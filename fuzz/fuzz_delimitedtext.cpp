// The delimited-text reader under every settings, user and serial-number file: fields, whole
// numbers and the end, asked for in any order over any bytes; and every text field read, written
// by the writer, must read back unchanged.

#include "FuzzBytes.h"
#include "core/DelimitedText.h"

#include <QBuffer>
#include <cstdlib>

namespace {

bool ReadsBack(const QString& field)
{
    QBuffer written;
    written.setData(core::DelimitedWriter().text(field).endRecord().data());
    written.open(QIODevice::ReadOnly);
    core::DelimitedReader reader(&written);
    return reader.nextField() == field && reader.atEnd();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes in(data, size);
    const std::uint8_t asks = in.byte(); // two bits per question, taken in turn
    const auto text = in.rest();
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(text.data()), qsizetype(text.size()));
    buffer.open(QIODevice::ReadOnly);
    core::DelimitedReader reader(&buffer);
    for (int k = 0; !buffer.atEnd() && k < 4096; ++k) {
        switch ((asks >> (2 * (k % 4))) & 3) {
        case 0: reader.nextField(); break;
        case 1: reader.nextInt16(); break;
        case 2: reader.atEnd(); break;
        default:
            if (const auto field = reader.nextField(); field && !ReadsBack(*field))
                std::abort();
            break;
        }
    }
    return 0;
}
