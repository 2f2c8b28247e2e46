#include "alarms/EventCsv.h"

#include "alarms/Judge.h"
#include "core/DelimitedText.h"
#include "measure/ReadingCsv.h"

#include <QLocale>

namespace alarms {

namespace {

QByteArray Number(const std::optional<double>& celsius)
{
    return celsius ? QLocale::c().toString(*celsius, 'f', 2).toLatin1() : QByteArray();
}

} // namespace

void WriteEventHeader(core::DelimitedWriter& writer)
{
    writer.text("time").text("address").text("channel").text("position").text("from").text("to").text("value")
        .text("limit").endRecord();
}

void WriteEvent(core::DelimitedWriter& writer, const Event& event)
{
    writer.text(measure::ReadingTime(QDateTime::fromMSecsSinceEpoch(event.timeMs)))
        .number(event.key.address).number(event.key.channel).number(event.key.position)
        .text(QLatin1String(StateName(event.from))).text(QLatin1String(StateName(event.to)))
        .plain(Number(event.value)).plain(Number(event.limit))
        .endRecord();
}

} // namespace alarms
