#include "sensors/Replacements.h"

#include "core/DelimitedText.h"
#include "measure/ReadingCsv.h"

#include <QFile>

namespace sensors {

bool AppendReplacement(const QString& path, const Replacement& replacement, QString* error)
{
    core::DelimitedWriter writer;
    QByteArray separator;
    QFile file(path);
    if (file.size() == 0) // new or empty: the header first
        writer.text("time").text("module").text("channel").text("position").text("old").text("new").endRecord();
    else if (file.size() > 0 && file.open(QIODevice::ReadOnly) && file.seek(file.size() - 1)) {
        // An editor may have saved the last line without its ending: the record must not join it.
        char last = 0;
        if (file.getChar(&last) && last != '\n' && last != '\r')
            separator = "\r\n";
    }
    writer.text(measure::ReadingTime(replacement.time))
        .number(replacement.address)
        .number(replacement.channel)
        .number(replacement.position)
        .text(replacement.oldSerial)
        .text(replacement.newSerial)
        .endRecord();
    return core::AppendToFile(path, separator + writer.data(), error);
}

} // namespace sensors
