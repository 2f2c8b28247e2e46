#include "measure/ReadingCsv.h"

#include "core/DelimitedText.h"
#include "measure/Decoding.h"

namespace measure {

QString ReadingTime(const QDateTime& time)
{
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

namespace {

void EndRecord(core::DelimitedWriter& writer, const QStringList& further)
{
    for (const QString& field : further)
        writer.text(field);
    writer.endRecord();
}

} // namespace

void WriteReadingHeader(core::DelimitedWriter& writer, const QStringList& further)
{
    writer.text("time").text("address").text("channel").text("position").text("raw").text("text").text("value");
    EndRecord(writer, further);
}

void WriteReading(core::DelimitedWriter& writer, const QString& time, const Reading& reading, const QStringList& further)
{
    const bool fault = FaultOf(reading.raw) != Fault::None;
    writer.text(time).number(reading.address).number(reading.channel).number(reading.position).number(reading.raw)
        .text(ValueText(reading.raw))
        .plain(fault ? QByteArray() : FormatHundredths(SignedValue(reading.raw)).toLatin1());
    EndRecord(writer, further);
}

} // namespace measure
