// ports.map as the serial panel and the companion read it, and what the endpoints in it become.

#include "InputFile.h"
#include "link/PortMap.h"
#include "link/TcpEndpoint.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto map = serial::ReadPortMap(InputFile(data, size, QStringLiteral("ports.map")).path());
    if (map) {
        for (const auto& [number, line] : map->ports) {
            if (serial::NamesTcpEndpoint(line))
                serial::ParseTcpEndpoint(line);
        }
    }
    return 0;
}
