#pragma once
// A line named by a text, as the command-line programs take it: "tcp://host:port" a serial device
// server, "4" or "COM4" port number 4 of ports.map (exactly as in the window, so it may be a device
// server too), anything else a serial device path such as /dev/ttyUSB0 or COM3.

#include "serial/SerialTransport.h"
#include "serial/TcpTransport.h"

#include <QString>
#include <memory>
#include <optional>

namespace serial {

struct LineOptions {
    LineSettings settings;
    QString portMapPath; // read for port numbers only
    int connectTimeoutMs = TcpTransport::DefaultConnectTimeoutMs;
};

// The port number that `text` names, or nothing when it names a device or an endpoint.
std::optional<int> PortNumberOf(const QString& text);

// Why `text` can name no line (an endpoint written wrongly, a number outside the list), in English;
// empty when it is worth trying to open.
QString LineNameProblem(const QString& text);

// The open line, or nothing and why not.
std::unique_ptr<SerialTransport> OpenNamedLine(const QString& text, const LineOptions& options, QString* error);

} // namespace serial
