#pragma once
// What a recorded frame means, in the technician's words: which of the module's commands it asks or
// answers, with its fields, values and fault words decoded. Plain C++ (QtCore) so that the window's
// monitor and the companion say the same.

#include "serial/Protocol.h"
#include "monitor/TrafficFrame.h"

#include <QString>
#include <optional>
#include <span>

namespace monitor {

enum class Command : std::uint8_t {
    Measurement,
    ReadAddress,
    ChangeAddress,
    Search,
    ReadSerials,
    ReadIn,
    WriteSerial,
    OtherFunction, // MODBUS traffic that is none of the module's commands
    None,          // stray bytes, or a fragment too short to tell
};
constexpr int CommandCount = int(Command::None) + 1;

// A request this monitor understands, and the answer it calls for.
struct KnownRequest {
    Command command = Command::OtherFunction;
    serial::AnswerShape answer;
};

// What the bytes ask when they have the shape of a request: one of the module's, or a standard MODBUS
// read or write. The checksum is not looked at.
std::optional<KnownRequest> RecogniseRequest(std::span<const std::uint8_t> frame);

// A request's own command; an answer's from its request, or guessed from its bytes when the request
// was not seen.
Command CommandOf(const Frame& frame);

// The command's name as the monitor's filter and lines show it ("读测量值" ...).
QString CommandName(Command command);
QString DirectionText(Direction direction);
QString ChecksumText(Checksum checksum);

// "异常 02 非法数据地址": an exception code and, for the standard ones, its name.
QString ExceptionText(std::uint8_t code);
// The eight bytes from `offset` as a serial number, "28 5C EC 1E 0F 16 03 9A".
QString SerialNumberText(std::span<const std::uint8_t> bytes, std::size_t offset);

// "读测量值 地址1 通道3 起始1 数量40", "应答 40 个值: 20.50 … (2 个未接线)", "异常 02 非法数据地址" ...
QString Meaning(const Frame& frame);

} // namespace monitor
