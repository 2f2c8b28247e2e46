// ports.map as the serial panel and the companion read it, the endpoints in it, and the map written
// back (as the panel does after adding a device): it must read as the same map.

#include "InputFile.h"
#include "serial/PortMap.h"
#include "serial/TcpEndpoint.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const InputFile file(data, size, QStringLiteral("ports.map"));
    const auto map = serial::ReadPortMap(file.path());
    if (!map)
        return 0;
    for (const auto& [number, line] : map->ports) {
        if (serial::NamesTcpEndpoint(line))
            serial::ParseTcpEndpoint(line);
    }
    QString error;
    if (!serial::WritePortMap(file.path(), map->ports, &error))
        std::abort();
    const auto again = serial::ReadPortMap(file.path());
    if (!again || !again->problem.isEmpty() || again->ports != map->ports)
        std::abort();
    return 0;
}
