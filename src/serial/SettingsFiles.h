#pragma once
// comm.set (port number, baud rate) and ModSet.set (default address, channels, sensors per
// channel, modules): one line of comma-separated whole numbers each.

#include <QString>
#include <optional>

namespace serial {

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

// Nothing when the file is missing, short, or holds anything but whole 16-bit numbers. A port the
// list does not offer (COM1 to COM25) or a speed it does not offer is replaced by its design value,
// so that the panel shows the line the tool uses.
std::optional<CommSettings> ReadCommSettings(const QString& path);

// What "保存设置" refuses, in the order it checks: the first fault, or nothing. Typed numbers are
// checked as they are (10.5 channels is too many), before they are rounded down for the file.
enum class ModuleSettingsFault { Channels, Address, Sensors };
std::optional<ModuleSettingsFault> CheckModuleSettings(double address, double channels, double sensors);

// Also nothing when the file holds values its save would refuse (an address of 0, no channels, a
// layout the grid has no room for), so a damaged file cannot put them into the window.
std::optional<ModuleSettings> ReadModuleSettings(const QString& path);

bool WriteCommSettings(const QString& path, const CommSettings& settings, QString* error);
bool WriteModuleSettings(const QString& path, qint64 address, qint64 channels, qint64 sensors, qint64 modules, QString* error);

} // namespace serial
