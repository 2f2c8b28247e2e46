#include "sensors/Records.h"

#include "core/DelimitedText.h"

#include <QBuffer>

namespace sensors {

QList<Record> ReadRecords(const QByteArray& text)
{
    QList<Record> records;
    int number = 0;
    for (QByteArray line : text.split('\n')) {
        ++number;
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray trimmed = line.trimmed();
        // The byte-order mark of a file saved by a spreadsheet starts its first line.
        if (trimmed.isEmpty() || trimmed.startsWith('#') || trimmed == "\xEF\xBB\xBF")
            continue;
        QBuffer buffer(&line);
        buffer.open(QIODevice::ReadOnly);
        core::DelimitedReader reader(&buffer);
        Record record{number, {}};
        while (const auto field = reader.nextField())
            record.fields << *field;
        records.append(record);
    }
    return records;
}

} // namespace sensors
