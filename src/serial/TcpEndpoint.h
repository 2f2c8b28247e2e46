#pragma once
// Where a serial device server (or qxsim) listens for the bus: tcp://host:port, the host a name, an
// IPv4 address or an IPv6 address in brackets (tcp://[fe80::1]:4001). ports.map records, the
// companion's --port and qxsim's --listen all take this form.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace serial {

struct TcpEndpoint {
    QString host; // IPv6 addresses without their brackets
    quint16 port = 0;

    // The endpoint as it is written: tcp://host:port.
    QString text() const;
    bool operator==(const TcpEndpoint&) const = default;
};

enum class EndpointFault {
    None,
    Spaces,  // any white space, inside or around
    NotTcp,  // "tcp:" not followed by "//"
    NoHost,  // "tcp://" or "tcp://:502"
    BadHost, // no host name or address, an IPv6 address without brackets, an unclosed bracket
    NoPort,  // "tcp://host" or "tcp://host:"
    BadPort, // not a whole number from 1 to 65535 (0 too when listening), or more after it
};

struct ParsedEndpoint {
    std::optional<TcpEndpoint> endpoint; // nothing: see fault
    EndpointFault fault = EndpointFault::None;
};

// Whether a port text is meant as a TCP endpoint, written right or not: it begins with "tcp:".
bool NamesTcpEndpoint(const QString& text);

enum class PortZero { Refused, AnyFreePort };
// `zero`: whether port 0 may stand for "any free port", as only a listener can use it.
ParsedEndpoint ParseTcpEndpoint(const QString& text, PortZero zero = PortZero::Refused);

// What is wrong, for the window (Chinese, translated into the language of its interface) or the
// command-line programs (English).
enum class Wording { Chinese, English };
QString EndpointFaultText(EndpointFault fault, Wording wording);

} // namespace serial
