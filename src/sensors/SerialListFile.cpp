#include "sensors/SerialListFile.h"

#include "core/DelimitedText.h"

namespace sensors {

QByteArray SerialListText(qint64 count, std::span<const QString> entries)
{
    core::DelimitedWriter writer;
    writer.number(count).endRecord();
    for (const QString& entry : entries)
        writer.text(entry).endRecord();
    return writer.data();
}

QString SerialListFileName(const QString& chosen)
{
    const QString suffix = QStringLiteral(".txt");
    return chosen.endsWith(suffix, Qt::CaseSensitive) ? chosen : chosen + suffix;
}

} // namespace sensors
