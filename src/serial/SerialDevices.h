#pragma once
// What the machine knows about its serial devices: which are present, under which names, and
// why the user may not open one.

#include "serial/PortMap.h"

#include <QString>
#include <vector>

namespace serial {

// The serial devices present now, each with its stable /dev/serial/by-id name where it has one.
std::vector<SerialDevice> PresentSerialDevices();

// Empty when this user may read and write the device; otherwise what the technician should do
// about it, naming the group that owns the device (dialout, uucp, ...).
QString AccessHint(const QString& device);

// Whether the device exists but is no terminal (/dev/null, a disk, a plain file): what opening it as a
// port fails with then ("Inappropriate ioctl for device") does not say so.
bool NotASerialPort(const QString& device);

} // namespace serial
