#pragma once
// ports.map: which line each port number of the list opens, where devices have no numbers of their
// own (everywhere but Windows), and which numbers reach a serial device server over TCP (everywhere).
// One record per port: number, "device path" or number, "tcp://host:port". Kept in the application
// folder so that a number keeps meaning the same adapter from run to run.

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace serial {

// The port numbers the panel lists (COM1 .. COM25).
constexpr int FirstPortNumber = 1;
constexpr int LastPortNumber = 25;

using PortMap = std::map<int, QString>;

struct PortMapFile {
    PortMap ports;
    // Empty when every record was understood; otherwise which record was not, and reading
    // stopped there.
    QString problem;
};

// Nothing when the file does not exist or cannot be read.
std::optional<PortMapFile> ReadPortMap(const QString& path);

bool WritePortMap(const QString& path, const PortMap& ports, QString* error);

// A serial device present on this machine.
struct SerialDevice {
    QString location;    // the kernel's node, e.g. /dev/ttyUSB0
    QString stableName;  // its /dev/serial/by-id link when it has one, which survives replugging
    QStringList aliases; // every other link to it (by-path, ...)
};

// Gives each present device that no number names yet a free number, by its stable name where it
// has one: a built-in ttySn takes n + 1 as on Windows, the rest take the lowest free numbers in
// the order of their names. Returns whether it added any.
bool AddPresentDevices(PortMap& ports, const std::vector<SerialDevice>& devices);

// The map in force: the file's records plus the present devices it does not name yet, and the
// file written again when that added any. A file that was not understood is left as it is, for its
// author to mend, and nothing is added to it.
PortMapFile LoadPortMap(const QString& path, const std::vector<SerialDevice>& present);

} // namespace serial
