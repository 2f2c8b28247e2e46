#include "measure/ReadingCsv.h"

#include "core/DelimitedText.h"
#include "measure/Decoding.h"

#include <cstdlib>

namespace measure {

QString ReadingTime(const QDateTime& time)
{
    // The offset in digits also where it is zero: "Z" would read as a time kept in UTC, not as the
    // local time of a zone at UTC.
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
           + QStringLiteral("%1%2:%3")
                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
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
