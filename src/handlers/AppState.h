#pragma once
// The one record of the main window that every handler shares. Touched only on the window's thread.

#include "serial/Protocol.h"

#include <QString>
#include <array>
#include <cstdint>

namespace handlers {

// Which command's answer is awaited; the receive path dispatches on it.
namespace PendingKinds {
constexpr std::int16_t None = 0;
constexpr std::int16_t Measurement = 1;
constexpr std::int16_t ManualReadIn = 2;
constexpr std::int16_t ReadSerials = 3;
constexpr std::int16_t WriteSerial = 6;
constexpr std::int16_t Search = 10;
constexpr std::int16_t ChangeAddress = 15;
constexpr std::int16_t ReadAddress = 16;
// Every step of the comparison of positions and of a replacement.
constexpr std::int16_t SensorIdentity = 26;
} // namespace PendingKinds

struct AppState {
    // Settings
    std::int16_t DeviceAddress = 0;
    std::int16_t ChannelCount = 0;
    std::int16_t SensorsPerChannel = 0;
    std::int16_t ModuleCount = 0;
    std::int16_t CommPortNumber = 0;
    std::int16_t BaudRate = 0;

    // Request register and serial state
    std::int16_t PendingKind = PendingKinds::None;
    std::int16_t ExpectedLength = 0;
    std::int16_t ThresholdCount = 0;
    // What the answer to the request last sent must look like; answers that do not are refused.
    serial::AnswerShape AwaitedAnswer;
    QString CommandText;
    serial::CrcBytes CrcBytes;
    bool PortOpened = false;

    // Single-channel measurement request
    std::uint8_t RequestStation = 0;
    std::uint8_t RequestFunction = 0;
    std::uint8_t RequestStart = 0;
    std::uint8_t RequestLength = 0;
    std::uint8_t RequestChannel = 0;

    // Tables
    std::array<QString, 65> ReadSerials;
    std::int16_t ImportedCount = 0;
    std::array<QString, 129> ImportedSerials; // entry 0 is never filled
    std::array<QString, 101> UserNames;
    std::array<QString, 101> UserPasswords;
    QString CurrentUser;
};

} // namespace handlers
