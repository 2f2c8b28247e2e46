// tcp:// endpoints as --port, --listen and ports.map give them, in any bytes.

#include "serial/TcpEndpoint.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    serial::NamesTcpEndpoint(text);
    for (const auto zero : {serial::PortZero::Refused, serial::PortZero::AnyFreePort}) {
        const serial::ParsedEndpoint parsed = serial::ParseTcpEndpoint(text, zero);
        // What is written back (ports.map, qxsim's first line) must read as the same endpoint.
        if (parsed.endpoint && serial::ParseTcpEndpoint(parsed.endpoint->text(), zero).endpoint != parsed.endpoint)
            std::abort();
        serial::EndpointFaultText(parsed.fault, serial::Wording::English);
    }
    return 0;
}
