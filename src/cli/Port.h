#pragma once
// The port named on the command line: a device path is opened as it is; a port number (4 or COM4)
// means the device that ports.map gives it, exactly as in the window.

#include "link/SerialPortTransport.h"

#include <QString>
#include <memory>
#include <optional>

namespace cli {

// The port number that `port` names, or nothing when it is a device path.
std::optional<int> PortNumberOf(const QString& port);

// The open port, or nothing and why not.
std::unique_ptr<serial::SerialPortTransport> OpenPort(const QString& port, const QString& appFolder, int baudRate,
                                                      QString* error);

} // namespace cli
