#include "monitor/FrameMeaning.h"

#include "measure/Decoding.h"
#include "serial/AnswerWait.h"

#include <QCoreApplication>
#include <QStringList>

namespace monitor {

namespace {

using serial::Bytes;

constexpr std::uint8_t ChangeAddressSub = 0x0B;
constexpr std::uint8_t SearchSub = 0x0C;
constexpr std::uint8_t ReadInSub = 0x01;
constexpr std::uint8_t ReadSerialsSub = 0x02;
constexpr std::uint8_t WriteSub = 0x0C;
// Values and serial numbers an answer's meaning lists before "…"; the bytes column has them all.
constexpr std::size_t ShownItems = 6;

QString Hex(std::uint8_t value)
{
    return QString::fromStdString(serial::FormatHex(value));
}

// A standard MODBUS request for `length` answer bytes from `address`.
KnownRequest Other(std::uint8_t address, std::uint8_t function, std::size_t length)
{
    serial::AnswerShape shape;
    if (address != serial::WildcardAddress)
        shape.addresses = {address};
    shape.function = function;
    shape.length = length;
    return {Command::OtherFunction, shape};
}

// An answer's command from its own bytes, when its request is unknown.
Command GuessAnswerCommand(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 3)
        return Command::None;
    switch (frame[1] & ~serial::ExceptionFlag) {
    case 0x03:
    case 0x04:
        return Command::Measurement;
    case serial::ReadAddressFunction:
        return Command::ReadAddress;
    case serial::SettingFunction:
        return frame.size() == 7 && frame[2] == 0x02 ? Command::ChangeAddress : Command::Search;
    case serial::SerialTableFunction:
        if (frame.size() == 14 && frame[2] == WriteSub)
            return Command::WriteSerial;
        return frame.size() == 13 ? Command::ReadIn : Command::ReadSerials;
    default:
        return Command::OtherFunction;
    }
}

QString RequestText(std::span<const std::uint8_t> f, Command command)
{
    const int address = f[0];
    switch (command) {
    case Command::Measurement: {
        QString text = QCoreApplication::translate("monitor", "读测量值 地址%1 通道%2 起始%3 数量%4").arg(address).arg(f[2]).arg(f[3]).arg(f[4] << 8 | f[5]);
        return f[1] == 0x03 ? text : text + QCoreApplication::translate("monitor", " 功能码%1").arg(Hex(f[1]));
    }
    case Command::ReadAddress:
        return QCoreApplication::translate("monitor", "读地址 地址%1").arg(address);
    case Command::ChangeAddress:
        return QCoreApplication::translate("monitor", "改地址 地址%1 新地址%2").arg(address).arg(f[5]);
    case Command::Search:
        return QCoreApplication::translate("monitor", "搜索传感器 地址%1 首通道%2 通道数%3").arg(address).arg(f[3]).arg(f[5]);
    case Command::ReadSerials:
        return QCoreApplication::translate("monitor", "读序列号 地址%1 通道%2 数量%3").arg(address).arg(f[3]).arg(f[5]);
    case Command::ReadIn:
        return QCoreApplication::translate("monitor", "读入序列号 地址%1 通道%2 位置%3").arg(address).arg(f[3]).arg(f[4]);
    case Command::WriteSerial:
        return QCoreApplication::translate("monitor", "写序列号 地址%1 通道%2 位置%3 %4").arg(address).arg(f[3]).arg(f[4]).arg(SerialNumberText(f, 5));
    case Command::OtherFunction:
    case Command::None:
        break;
    }
    return QCoreApplication::translate("monitor", "功能码%1 地址%2").arg(Hex(f[1])).arg(address);
}

QString ValuesText(std::span<const std::uint8_t> f, std::size_t count)
{
    QStringList shown;
    int notWired = 0;
    int notRecognised = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint16_t raw = serial::RegisterAt(f, k);
        switch (measure::FaultOf(raw)) {
        case measure::Fault::NotWired: ++notWired; break;
        case measure::Fault::NotRecognised: ++notRecognised; break;
        case measure::Fault::None: break;
        }
        if (k < ShownItems)
            shown << measure::ShownValueText(raw);
    }
    QString text = QCoreApplication::translate("monitor", "应答 %1 个值: %2").arg(count).arg(shown.join(QLatin1Char(' ')));
    if (count > ShownItems)
        text += QStringLiteral(" …");
    QStringList faults;
    if (notWired)
        faults << QCoreApplication::translate("monitor", "%1 个未接线").arg(notWired);
    if (notRecognised)
        faults << QCoreApplication::translate("monitor", "%1 个未识别").arg(notRecognised);
    if (!faults.isEmpty())
        text += QStringLiteral(" (%1)").arg(faults.join(QStringLiteral(", ")));
    return text;
}

QString SerialsText(std::span<const std::uint8_t> f, std::size_t count)
{
    QStringList shown;
    int empty = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const serial::SerialNumber number = serial::StoredSerialAt(f, k);
        if (std::ranges::all_of(number, [](std::uint8_t b) { return b == 0; }))
            ++empty;
        if (k < ShownItems / 2)
            shown << QString::fromStdString(serial::SerialText(number));
    }
    QString text = QCoreApplication::translate("monitor", "应答 %1 个序列号: %2").arg(count).arg(shown.join(QStringLiteral(", ")));
    if (count > ShownItems / 2)
        text += QStringLiteral(" …");
    if (empty)
        text += QCoreApplication::translate("monitor", " (%1 个空)").arg(empty);
    return text;
}

QString AnswerText(const Frame& frame, Command command)
{
    const std::span<const std::uint8_t> f = frame.bytes;
    const std::span<const std::uint8_t> request = frame.request;
    const std::size_t data = f.size() - 5; // between byte count and checksum
    switch (command) {
    case Command::Measurement: {
        const std::size_t asked = request.size() >= 6 ? std::size_t(request[4] << 8 | request[5]) : data / 2;
        return ValuesText(f, std::min(asked, data / 2));
    }
    case Command::ReadAddress:
        return QCoreApplication::translate("monitor", "应答 模块地址%1").arg(f[3]);
    case Command::ChangeAddress:
        return QCoreApplication::translate("monitor", "应答 新地址%1").arg(f[3]);
    case Command::Search: {
        const int first = request.size() >= 6 ? request[3] : 1;
        QStringList channels;
        for (std::size_t k = 0; k < data; ++k)
            channels << QCoreApplication::translate("monitor", "通道%1 %2 个").arg(first + int(k)).arg(f[3 + k]);
        return QCoreApplication::translate("monitor", "应答 找到传感器: %1").arg(channels.join(QStringLiteral(", ")));
    }
    case Command::ReadSerials:
        return SerialsText(f, data / serial::SerialSize);
    case Command::ReadIn:
        if (!serial::DecodeReadIn(f).recognised)
            return QCoreApplication::translate("monitor", "应答 未读到传感器");
        return QCoreApplication::translate("monitor", "应答 读入 %1").arg(SerialNumberText(f, serial::FirstDataByte));
    case Command::WriteSerial: {
        const QString echo = QCoreApplication::translate("monitor", "位置%1 %2").arg(serial::WrittenPosition(f)).arg(SerialNumberText(f, serial::FirstDataByte));
        if (request.size() < 13)
            return QCoreApplication::translate("monitor", "应答 写序列号 %1").arg(echo);
        switch (serial::JudgeWrite(f, request[4], serial::SerialAt(request, 5))) {
        case serial::WriteOutcome::Stored: return QCoreApplication::translate("monitor", "应答 已写入 %1").arg(echo);
        case serial::WriteOutcome::NotStored: return QCoreApplication::translate("monitor", "应答 未写入 %1").arg(echo);
        case serial::WriteOutcome::EchoDiffers: return QCoreApplication::translate("monitor", "应答 写入不符 %1").arg(echo);
        }
        break;
    }
    case Command::OtherFunction:
    case Command::None:
        break;
    }
    return QCoreApplication::translate("monitor", "应答 功能码%1 地址%2").arg(Hex(f[1])).arg(f[0]);
}

// The bytes an answer of this command must have at least for its meaning to be read from them.
bool LongEnough(const Frame& frame, Command command)
{
    const std::size_t n = frame.bytes.size();
    switch (command) {
    case Command::Measurement: return n >= 7;
    case Command::ReadSerials:
    case Command::ReadIn: return n >= 13;
    case Command::WriteSerial: return n >= 14;
    default: return n >= 6;
    }
}

} // namespace

QString SerialNumberText(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return QString::fromStdString(serial::SerialText(bytes.subspan(offset, serial::SerialSize)));
}

QString ExceptionText(std::uint8_t code)
{
    QString text = QCoreApplication::translate("monitor", "异常 %1").arg(Hex(code));
    switch (code) {
    case 1: return text + QCoreApplication::translate("monitor", " 非法功能");
    case 2: return text + QCoreApplication::translate("monitor", " 非法数据地址");
    case 3: return text + QCoreApplication::translate("monitor", " 非法数据值");
    case 4: return text + QCoreApplication::translate("monitor", " 从站设备故障");
    default: return text;
    }
}

std::optional<KnownRequest> RecogniseRequest(std::span<const std::uint8_t> f)
{
    if (f.size() < 8)
        return std::nullopt;
    const std::uint8_t address = f[0];
    const std::uint8_t function = f[1];
    const std::size_t n = f.size();
    const int count16 = f[4] << 8 | f[5];
    switch (function) {
    case 0x03:
    case 0x04:
        if (n != 8)
            break;
        if (f[4] == 0)
            return KnownRequest{Command::Measurement, serial::MeasurementRequest(address, function, f[2], f[3], f[5]).answer};
        return KnownRequest{Command::Measurement, Other(address, function, 5 + 2 * std::size_t(count16)).answer};
    case 0x01:
    case 0x02:
        if (n == 8)
            return Other(address, function, 5 + (std::size_t(count16) + 7) / 8);
        break;
    case 0x05:
        if (n == 8)
            return Other(address, function, 8);
        break;
    case 0x0F:
    case 0x10:
        if (n == 9 + std::size_t(f[6]))
            return Other(address, function, 8);
        break;
    case serial::ReadAddressFunction:
        if (n == 8 && f[2] == 0x02)
            return KnownRequest{Command::ReadAddress, Other(address, function, 7).answer};
        break;
    case serial::SettingFunction:
        // The search request carries a 0x00 byte after its checksum.
        if (n == 8 && f[2] == ChangeAddressSub && f[3] == 0 && f[4] == 0)
            return KnownRequest{Command::ChangeAddress, serial::ChangeAddressRequest(address, f[5]).answer};
        if ((n == 8 || (n == 9 && f[8] == 0)) && f[2] == SearchSub)
            return KnownRequest{Command::Search, serial::SearchRequest(address, f[3], f[5]).answer};
        if (n == 8)
            return Other(address, function, 8);
        break;
    case serial::SerialTableFunction:
        if (n == 8 && f[2] == ReadInSub)
            return KnownRequest{Command::ReadIn, serial::ReadInRequest(address, f[3], f[4]).answer};
        if (n == 8 && f[2] == ReadSerialsSub)
            return KnownRequest{Command::ReadSerials, serial::ReadSerialsRequest(address, f[3], f[5]).answer};
        if (n == 15 && f[2] == WriteSub)
            return KnownRequest{Command::WriteSerial,
                                serial::WriteSerialRequest(address, f[3], f[4], serial::SerialAt(f, 5)).answer};
        break;
    default:
        break;
    }
    return std::nullopt;
}

Command CommandOf(const Frame& frame)
{
    switch (frame.role) {
    case Role::Request: {
        const auto known = RecogniseRequest(frame.bytes);
        return known ? known->command : Command::OtherFunction;
    }
    case Role::Stray:
        return Command::None;
    case Role::Answer:
    case Role::Exception:
    case Role::Fragment:
    case Role::Timeout:
        break;
    }
    if (!frame.request.empty()) {
        const auto known = RecogniseRequest(frame.request);
        return known ? known->command : Command::OtherFunction;
    }
    return GuessAnswerCommand(frame.bytes);
}

QString CommandName(Command command)
{
    switch (command) {
    case Command::Measurement: return QCoreApplication::translate("monitor", "读测量值");
    case Command::ReadAddress: return QCoreApplication::translate("monitor", "读地址");
    case Command::ChangeAddress: return QCoreApplication::translate("monitor", "改地址");
    case Command::Search: return QCoreApplication::translate("monitor", "搜索传感器");
    case Command::ReadSerials: return QCoreApplication::translate("monitor", "读序列号");
    case Command::ReadIn: return QCoreApplication::translate("monitor", "读入序列号");
    case Command::WriteSerial: return QCoreApplication::translate("monitor", "写序列号");
    case Command::OtherFunction: return QCoreApplication::translate("monitor", "其他功能码");
    case Command::None: break;
    }
    return QCoreApplication::translate("monitor", "杂散字节");
}

QString DirectionText(Direction direction)
{
    return direction == Direction::Sent ? QCoreApplication::translate("monitor", "发送") : QCoreApplication::translate("monitor", "接收");
}

QString ChecksumText(Checksum checksum)
{
    switch (checksum) {
    case Checksum::Good: return QCoreApplication::translate("monitor", "校验正确");
    case Checksum::Bad: return QCoreApplication::translate("monitor", "校验错误");
    case Checksum::None: break;
    }
    return QCoreApplication::translate("monitor", "无校验");
}

QString Meaning(const Frame& frame)
{
    const std::span<const std::uint8_t> f = frame.bytes;
    switch (frame.role) {
    case Role::Stray:
        return QCoreApplication::translate("monitor", "杂散字节");
    case Role::Fragment: {
        const Command command = CommandOf(frame);
        QString text = QCoreApplication::translate("monitor", "不完整");
        if (command != Command::None)
            text += QLatin1Char(' ') + CommandName(command) + QCoreApplication::translate("monitor", "应答");
        if (const auto known = RecogniseRequest(frame.request))
            return text + QCoreApplication::translate("monitor", " (%1/%2 字节)").arg(f.size()).arg(known->answer.length);
        return text;
    }
    case Role::Exception:
        return f.size() >= 3 ? ExceptionText(f[2]) : QCoreApplication::translate("monitor", "异常");
    case Role::Timeout:
        return frame.request.empty() ? QCoreApplication::translate("monitor", "无应答")
                                     : serial::NoAnswerText(frame.request[0], int((frame.latencyUs + 500) / 1000));
    case Role::Request:
        if (const auto known = RecogniseRequest(f))
            return RequestText(f, known->command);
        return f.size() >= 2 ? RequestText(f, Command::OtherFunction) : QCoreApplication::translate("monitor", "杂散字节");
    case Role::Answer:
        break;
    }
    const Command command = CommandOf(frame);
    if (!LongEnough(frame, command))
        return QCoreApplication::translate("monitor", "应答");
    return AnswerText(frame, command);
}

} // namespace monitor
