#pragma once
// The companion's view of the bus: --trace prints every frame of a command's exchanges to standard
// error, and `sniff` listens without sending and prints every frame it hears, in the words of the
// window's bus monitor.

#include "cli/Arguments.h"

#include <QTextStream>

namespace monitor {
class TrafficRecorder;
}

namespace serial {
class SerialTransport;
}

namespace cli {

struct Console;
class StopRequest;

// From now on each frame the recorder completes goes to `out`: a line, a CSV record (after a header)
// or a JSON object.
void PrintFrames(monitor::TrafficRecorder& recorder, Format format, QTextStream& out);

// Listens on the recording line until stopped or until the line is lost; the exit status.
int RunSniff(serial::SerialTransport& line, Console& console, StopRequest& stop);

} // namespace cli
