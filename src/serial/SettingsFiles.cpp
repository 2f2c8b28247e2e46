#include "serial/SettingsFiles.h"

#include "core/DelimitedText.h"
#include "serial/ModuleLayout.h"
#include "serial/PortMap.h"
#include "serial/SerialTransport.h"

#include <QFile>
#include <algorithm>
#include <array>

namespace serial {

namespace {

template <std::size_t N>
std::optional<std::array<qint16, N>> readNumbers(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    core::DelimitedReader reader(&file);
    std::array<qint16, N> values{};
    for (auto& value : values) {
        const auto number = reader.nextInt16();
        if (!number)
            return std::nullopt;
        value = *number;
    }
    return values;
}

} // namespace

std::optional<CommSettings> ReadCommSettings(const QString& path)
{
    const auto values = readNumbers<2>(path);
    if (!values)
        return std::nullopt;
    CommSettings settings;
    const auto [port, speed] = *values;
    if (port >= FirstPortNumber && port <= LastPortNumber)
        settings.portNumber = port;
    if (std::ranges::find(LineSpeeds, speed) != LineSpeeds.end())
        settings.baudRate = speed;
    return settings;
}

std::optional<ModuleSettingsFault> CheckModuleSettings(double address, double channels, double sensors)
{
    if (channels < 1 || channels > ChannelCount)
        return ModuleSettingsFault::Channels;
    if (address < 1 || address > 250)
        return ModuleSettingsFault::Address;
    if (sensors < 1 || sensors > PositionCount)
        return ModuleSettingsFault::Sensors;
    return std::nullopt;
}

std::optional<ModuleSettings> ReadModuleSettings(const QString& path)
{
    const auto values = readNumbers<4>(path);
    if (!values)
        return std::nullopt;
    const ModuleSettings settings{(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
    if (CheckModuleSettings(settings.deviceAddress, settings.channelCount, settings.sensorsPerChannel))
        return std::nullopt;
    return settings;
}

bool WriteCommSettings(const QString& path, const CommSettings& settings, QString* error)
{
    core::DelimitedWriter writer;
    writer.number(settings.portNumber).number(settings.baudRate).endRecord();
    return core::WriteWholeFile(path, writer.data(), error);
}

bool WriteModuleSettings(const QString& path, qint64 address, qint64 channels, qint64 sensors, qint64 modules, QString* error)
{
    core::DelimitedWriter writer;
    writer.number(address).number(channels).number(sensors).number(modules).endRecord();
    return core::WriteWholeFile(path, writer.data(), error);
}

} // namespace serial
