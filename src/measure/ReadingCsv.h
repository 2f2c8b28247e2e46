#pragma once
// Measured values as comma-separated lines, one reading a line. The companion's `read --format csv`
// and the window's log write through here, so their files can simply be joined.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace core {
class DelimitedWriter;
}

namespace measure {

struct Reading {
    int address = 0;
    int channel = 0;
    int position = 0;
    std::uint16_t raw = 0;
};

// Local time with milliseconds and its offset from UTC ("2024-05-01T08:30:00.250+02:00", "+00:00" in
// a zone at UTC): a log that runs through a change of daylight-saving time stays unambiguous. Readers
// take "Z" and times without milliseconds too, as older files have them.
QString ReadingTime(const QDateTime& time);

// time, address, channel, position, raw, text (as the grid shows it), value (the number; empty for
// the fault words), then any further text fields of the caller's (the companion's state).
void WriteReadingHeader(core::DelimitedWriter& writer, const QStringList& further = {});
void WriteReading(core::DelimitedWriter& writer, const QString& time, const Reading& reading,
                  const QStringList& further = {});

} // namespace measure
