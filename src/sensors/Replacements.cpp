#include "sensors/Replacements.h"

#include "core/DelimitedText.h"
#include "measure/ReadingCsv.h"

#include <QFileInfo>

namespace sensors {

bool AppendReplacement(const QString& path, const Replacement& replacement, QString* error)
{
    core::DelimitedWriter writer;
    if (!QFileInfo::exists(path))
        writer.text("time").text("module").text("channel").text("position").text("old").text("new").endRecord();
    writer.text(measure::ReadingTime(replacement.time))
        .number(replacement.address)
        .number(replacement.channel)
        .number(replacement.position)
        .text(replacement.oldSerial)
        .text(replacement.newSerial)
        .endRecord();
    return core::AppendToFile(path, writer.data(), error);
}

} // namespace sensors
