#pragma once
// comm.set (port number, baud rate) and ModSet.set (default address, channels, sensors per
// channel, modules): one line of comma-separated whole numbers each.

#include <QString>
#include <optional>

struct CommSettings {
    qint16 portNumber = 4;
    qint16 baudRate = 9600;
};

struct ModuleSettings {
    qint16 deviceAddress = 1;
    qint16 channelCount = 1;
    qint16 sensorsPerChannel = 40;
    qint16 moduleCount = 1;
};

// Nothing when the file is missing, short, or holds anything but whole 16-bit numbers.
std::optional<CommSettings> ReadCommSettings(const QString& path);
// Also nothing when the layout is one the value grid has no room for (channels 1..10,
// sensors 1..160), so a damaged file cannot distort the window.
std::optional<ModuleSettings> ReadModuleSettings(const QString& path);

bool WriteCommSettings(const QString& path, const CommSettings& settings, QString* error);
bool WriteModuleSettings(const QString& path, qint64 address, qint64 channels, qint64 sensors, qint64 modules, QString* error);
