#include "core/SettingsFiles.h"

#include "core/DelimitedText.h"

#include <QFile>
#include <array>

namespace {

template <std::size_t N>
std::optional<std::array<qint16, N>> readNumbers(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    DelimitedReader reader(&file);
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
    return CommSettings{(*values)[0], (*values)[1]};
}

std::optional<ModuleSettings> ReadModuleSettings(const QString& path)
{
    const auto values = readNumbers<4>(path);
    if (!values)
        return std::nullopt;
    const ModuleSettings settings{(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
    if (settings.channelCount < 1 || settings.channelCount > 10 || settings.sensorsPerChannel < 1 || settings.sensorsPerChannel > 160)
        return std::nullopt;
    return settings;
}

bool WriteCommSettings(const QString& path, const CommSettings& settings, QString* error)
{
    DelimitedWriter writer;
    writer.number(settings.portNumber).number(settings.baudRate).endRecord();
    return WriteWholeFile(path, writer.data(), error);
}

bool WriteModuleSettings(const QString& path, qint64 address, qint64 channels, qint64 sensors, qint64 modules, QString* error)
{
    DelimitedWriter writer;
    writer.number(address).number(channels).number(sensors).number(modules).endRecord();
    return WriteWholeFile(path, writer.data(), error);
}
