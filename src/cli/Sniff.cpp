#include "cli/Sniff.h"

#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "core/DelimitedText.h"
#include "serial/SerialTransport.h"
#include "monitor/FrameText.h"
#include "monitor/TrafficRecorder.h"

#include <QJsonDocument>

namespace cli {

void PrintFrames(monitor::TrafficRecorder& recorder, Format format, QTextStream& out)
{
    if (format == Format::Csv) {
        core::DelimitedWriter header;
        monitor::WriteCsvHeader(header);
        out << QString::fromUtf8(header.data()) << Qt::flush;
    }
    QObject::connect(&recorder, &monitor::TrafficRecorder::frameRecorded, &recorder, [format, &out](const monitor::Frame& frame) {
        switch (format) {
        case Format::Table:
            out << monitor::TextLine(frame) << '\n';
            break;
        case Format::Csv: {
            core::DelimitedWriter writer;
            monitor::WriteCsv(writer, frame);
            out << QString::fromUtf8(writer.data());
            break;
        }
        case Format::Json:
            out << QJsonDocument(monitor::JsonOf(frame)).toJson(QJsonDocument::Compact) << '\n';
            break;
        }
        out << Qt::flush;
    });
}

int RunSniff(serial::SerialTransport& line, Console& console, StopRequest& stop)
{
    const QString lost = AwaitStopOrLoss(line, stop);
    // What was heard last is a frame too.
    line.close();
    if (!lost.isEmpty()) {
        console.err << "qxcli: " << lost << '\n' << Qt::flush;
        return PortUnavailable;
    }
    return Success;
}

} // namespace cli
