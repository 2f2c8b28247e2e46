#include "serial/PortMap.h"

#include "core/DelimitedText.h"
#include "serial/TcpEndpoint.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace serial {

std::optional<PortMapFile> ReadPortMap(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    core::DelimitedReader reader(&file);
    PortMapFile map;
    for (int record = 1; !reader.atEnd(); ++record) {
        const auto number = reader.nextInt16();
        const auto line = reader.nextField();
        const bool numbered = number && *number >= FirstPortNumber && *number <= LastPortNumber;
        const bool endpoint = line && NamesTcpEndpoint(*line);
        const EndpointFault fault = endpoint ? ParseTcpEndpoint(*line).fault : EndpointFault::None;
        // A relative "path" is almost always a record that lost a field and shifted the next one,
        // and a line end inside one a quote left open.
        const bool pathLike = line && QDir::isAbsolutePath(*line)
                              && std::none_of(line->begin(), line->end(), [](QChar c) { return c.unicode() < 0x20; });
        if (numbered && fault != EndpointFault::None) {
            map.problem = QCoreApplication::translate("PortMap", "ports.map 第 %1 条记录的网络地址 %2 无法使用：%3")
                              .arg(record)
                              .arg(*line, EndpointFaultText(fault, Wording::Chinese));
            break;
        }
        if (!numbered || !(pathLike || endpoint)) {
            map.problem = QCoreApplication::translate("PortMap", "ports.map 第 %1 条记录无法识别（应为：端口号,\"设备路径\" 或 端口号,\"tcp://主机:端口\"，端口号 %2 至 %3）")
                              .arg(record)
                              .arg(FirstPortNumber)
                              .arg(LastPortNumber);
            break;
        }
        if (map.ports.contains(*number)) {
            map.problem = QCoreApplication::translate("PortMap", "ports.map 第 %1 条记录重复了端口 COM%2").arg(record).arg(*number);
            break;
        }
        map.ports[*number] = *line;
    }
    return map;
}

bool WritePortMap(const QString& path, const PortMap& ports, QString* error)
{
    core::DelimitedWriter writer;
    for (const auto& [number, device] : ports)
        writer.number(number).text(device).endRecord();
    return core::WriteWholeFile(path, writer.data(), error);
}

namespace {

QString preferredName(const SerialDevice& device)
{
    return device.stableName.isEmpty() ? device.location : device.stableName;
}

bool isNamed(const PortMap& ports, const SerialDevice& device)
{
    return std::any_of(ports.begin(), ports.end(), [&device](const auto& entry) {
        const QString& path = entry.second;
        return path == device.location || path == device.stableName || device.aliases.contains(path);
    });
}

} // namespace

bool AddPresentDevices(PortMap& ports, const std::vector<SerialDevice>& devices)
{
    static const QRegularExpression builtIn(QStringLiteral("^/dev/ttyS(\\d+)$"));
    bool added = false;
    std::vector<const SerialDevice*> others;
    for (const SerialDevice& device : devices) {
        if (isNamed(ports, device))
            continue;
        const auto match = builtIn.match(device.location);
        const int windowsNumber = match.hasMatch() ? match.captured(1).toInt() + 1 : 0;
        if (windowsNumber >= FirstPortNumber && windowsNumber <= LastPortNumber && !ports.contains(windowsNumber)) {
            ports[windowsNumber] = preferredName(device);
            added = true;
        } else {
            others.push_back(&device);
        }
    }
    // Sorted so that the same adapters get the same numbers whatever order the system lists them in.
    std::sort(others.begin(), others.end(), [](const SerialDevice* a, const SerialDevice* b) {
        return preferredName(*a) < preferredName(*b);
    });
    int next = FirstPortNumber;
    for (const SerialDevice* device : others) {
        while (next <= LastPortNumber && ports.contains(next))
            ++next;
        if (next > LastPortNumber)
            break;
        ports[next] = preferredName(*device);
        added = true;
    }
    return added;
}

PortMapFile LoadPortMap(const QString& path, const std::vector<SerialDevice>& present)
{
    auto map = ReadPortMap(path);
    if (!map && QFile::exists(path))
        return {PortMap{}, QCoreApplication::translate("PortMap", "ports.map 无法读取")};
    if (!map)
        map.emplace();
    // Numbers past a record that was not understood are unknown, so nothing is added to them.
    if (map->problem.isEmpty() && AddPresentDevices(map->ports, present))
        WritePortMap(path, map->ports, nullptr); // an unwritable folder still leaves the map in force for this run
    return *map;
}

} // namespace serial
