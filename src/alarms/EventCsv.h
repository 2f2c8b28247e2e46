#pragma once
// Changes of state as comma-separated lines, one event a line: the window's events file and the
// fleet monitor write through here, so that their files read alike.

namespace core {
class DelimitedWriter;
}

namespace alarms {

struct Event;

// time (local, with its offset from UTC), address, channel, position, from, to (the state names),
// value and limit in °C (empty when there is none).
void WriteEventHeader(core::DelimitedWriter& writer);
void WriteEvent(core::DelimitedWriter& writer, const Event& event);

} // namespace alarms
