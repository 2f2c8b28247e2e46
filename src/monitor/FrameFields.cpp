#include "monitor/FrameFields.h"

#include "measure/Decoding.h"
#include "monitor/FrameMeaning.h"
#include "monitor/FrameText.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <optional>

namespace monitor {

namespace {

using Span = std::span<const std::uint8_t>;

// Where the checksum stands: the last two bytes, but for the search request, whose checksum is followed
// by a 0x00 byte. Fragments and stray bytes have none.
std::optional<std::size_t> ChecksumAt(const Frame& frame, Command command)
{
    const std::size_t n = frame.bytes.size();
    if (frame.checksum == Checksum::None || n < 4)
        return std::nullopt;
    if (frame.role == Role::Request && command == Command::Search && n == 9)
        return n - 3;
    return n - 2;
}

// Places fields one after another. A field whose bytes are not all there ends the placing, so that a
// short frame shows what it has and no field reads past its end.
class Layout {
public:
    Layout(const Frame& frame, std::optional<std::size_t> checksumAt)
        : m_bytes(frame.bytes)
        , m_end(checksumAt.value_or(frame.bytes.size()))
    {
    }

    template <class Text>
    bool add(std::size_t length, const QString& name, Text text)
    {
        if (m_stopped || m_next + length > m_end) {
            m_stopped = true;
            return false;
        }
        m_fields.push_back({m_next, length, name, text(m_bytes.subspan(m_next, length))});
        m_next += length;
        return true;
    }
    // Up to `count` fields of `length` bytes each, as many as the bytes hold; `name` names the k-th.
    template <class Name, class Text>
    void repeat(std::size_t length, std::size_t count, Name name, Text text)
    {
        for (std::size_t k = 0; k < count && add(length, name(k), text); ++k) {
        }
    }
    bool number(const QString& name)
    {
        return add(1, name, [](Span b) { return QString::number(b[0]); });
    }
    bool hex(const QString& name)
    {
        return add(1, name, [](Span b) { return HexText(b); });
    }
    bool reserved(std::size_t length)
    {
        return add(length, QCoreApplication::translate("monitor", "保留"), [](Span) { return QString(); });
    }

    // The bytes no field explained, then the checksum and whatever follows it.
    std::vector<Field> finish(const QString& restName, Checksum checksum)
    {
        if (m_next < m_end)
            m_fields.push_back({m_next, m_end - m_next, restName, {}});
        if (m_end == m_bytes.size())
            return std::move(m_fields);
        m_fields.push_back({m_end, 2, QCoreApplication::translate("monitor", "校验"), ChecksumVerdict(checksum)});
        if (m_end + 2 < m_bytes.size())
            m_fields.push_back({m_end + 2, m_bytes.size() - m_end - 2, QCoreApplication::translate("monitor", "结尾字节"), {}});
        return std::move(m_fields);
    }

    // Data bytes between the byte count and the checksum, or up to the end of a fragment.
    std::size_t dataBytes() const { return m_end > 3 ? m_end - 3 : 0; }
    bool hasChecksum() const { return m_end < m_bytes.size(); }

private:
    QString ChecksumVerdict(Checksum checksum) const
    {
        if (checksum != Checksum::Bad)
            return ChecksumText(checksum);
        serial::Bytes covered(m_bytes.begin(), m_bytes.begin() + std::ptrdiff_t(m_end));
        serial::AppendCrc(covered);
        return QCoreApplication::translate("monitor", "校验错误，应为 %1").arg(HexText(std::span(covered).last(2)));
    }

    Span m_bytes;
    std::size_t m_end; // where the checksum begins, or the frame ends
    std::size_t m_next = 0;
    bool m_stopped = false;
    std::vector<Field> m_fields;
};

void AddressAndFunction(Layout& layout, const Frame& frame, Command command)
{
    layout.add(1, QCoreApplication::translate("monitor", "地址"), [](Span b) {
        return b[0] == serial::WildcardAddress ? QCoreApplication::translate("monitor", "%1 (通配地址)").arg(b[0])
                                               : QString::number(b[0]);
    });
    layout.add(1, QCoreApplication::translate("monitor", "功能码"), [&](Span) {
        return frame.role == Role::Exception ? QCoreApplication::translate("monitor", "%1 异常").arg(CommandName(command))
                                             : CommandName(command);
    });
}

void RequestFields(Layout& l, Command command)
{
    const auto sub = QCoreApplication::translate("monitor", "子功能号");
    const auto channel = QCoreApplication::translate("monitor", "通道");
    const auto position = QCoreApplication::translate("monitor", "位置");
    const auto count = QCoreApplication::translate("monitor", "数量");
    switch (command) {
    case Command::Measurement:
        l.number(channel) && l.number(QCoreApplication::translate("monitor", "起始"))
            && l.add(2, count, [](Span b) { return QString::number(b[0] << 8 | b[1]); });
        break;
    case Command::ReadAddress:
        l.hex(sub);
        break;
    case Command::ChangeAddress:
        l.hex(sub) && l.reserved(2) && l.number(QCoreApplication::translate("monitor", "新地址"));
        break;
    case Command::Search:
        l.hex(sub) && l.number(QCoreApplication::translate("monitor", "首通道")) && l.reserved(1)
            && l.number(QCoreApplication::translate("monitor", "通道数"));
        break;
    case Command::ReadSerials:
        l.hex(sub) && l.number(channel) && l.reserved(1) && l.number(count);
        break;
    case Command::ReadIn:
        l.hex(sub) && l.number(channel) && l.number(position) && l.reserved(1);
        break;
    case Command::WriteSerial:
        l.hex(sub) && l.number(channel) && l.number(position)
            && l.add(8, QCoreApplication::translate("monitor", "序列号"), [](Span b) { return SerialNumberText(b, 0); });
        break;
    case Command::OtherFunction:
    case Command::None:
        break;
    }
}

// The byte count, with what the data really holds when that differs: the module keeps only the low
// byte of it, so 160 values (320 bytes) are announced as 64.
bool ByteCount(Layout& l)
{
    return l.add(1, QCoreApplication::translate("monitor", "字节数"), [&](Span b) {
        const std::size_t data = l.dataBytes();
        if (!l.hasChecksum() || data == b[0])
            return QString::number(b[0]);
        if ((data & 0xFF) == b[0])
            return QCoreApplication::translate("monitor", "%1 (%2 字节的低字节)").arg(b[0]).arg(data);
        return QCoreApplication::translate("monitor", "%1 (实有 %2 字节)").arg(b[0]).arg(data);
    });
}

void MeasurementAnswerFields(Layout& l, const Frame& frame)
{
    if (!ByteCount(l))
        return;
    // Positions follow from the request's start; without it, the values are only counted.
    const Span request = frame.request;
    const bool asked = request.size() >= 6;
    const std::size_t count = asked ? std::size_t(request[4] << 8 | request[5]) : SIZE_MAX;
    l.repeat(2, count, [&](std::size_t k) {
        return asked ? QCoreApplication::translate("monitor", "位置%1").arg(request[3] + k)
                     : QCoreApplication::translate("monitor", "值%1").arg(k + 1);
    }, [](Span b) { return measure::ShownValueText(std::uint16_t(b[0] << 8 | b[1])); });
}

void AnswerFields(Layout& l, const Frame& frame, Command command)
{
    switch (command) {
    case Command::Measurement:
        MeasurementAnswerFields(l, frame);
        break;
    case Command::ReadAddress:
        ByteCount(l) && l.number(QCoreApplication::translate("monitor", "模块地址"));
        break;
    case Command::ChangeAddress:
        ByteCount(l) && l.number(QCoreApplication::translate("monitor", "新地址"));
        break;
    case Command::Search: {
        const int first = frame.request.size() >= 6 ? frame.request[3] : 1;
        const auto found = [](Span b) { return QCoreApplication::translate("monitor", "%1 个传感器").arg(b[0]); };
        if (ByteCount(l))
            l.repeat(1, SIZE_MAX, [&](std::size_t k) { return QCoreApplication::translate("monitor", "通道%1").arg(first + k); }, found);
        break;
    }
    case Command::ReadSerials: {
        const auto stored = [](Span b) {
            return std::ranges::all_of(b, [](std::uint8_t x) { return x == 0; }) ? QCoreApplication::translate("monitor", "空")
                                                                                : SerialNumberText(b, 0);
        };
        if (ByteCount(l))
            l.repeat(8, SIZE_MAX, [](std::size_t k) { return QCoreApplication::translate("monitor", "位置%1").arg(k + 1); }, stored);
        break;
    }
    case Command::ReadIn:
        ByteCount(l) && l.add(8, QCoreApplication::translate("monitor", "序列号"), [](Span b) {
            return b[0] == serial::FamilyCode ? SerialNumberText(b, 0) : QCoreApplication::translate("monitor", "未读到传感器");
        });
        break;
    case Command::WriteSerial:
        l.hex(QCoreApplication::translate("monitor", "子功能号"))
            && l.add(8, QCoreApplication::translate("monitor", "序列号"), [](Span b) { return SerialNumberText(b, 0); })
            && l.number(QCoreApplication::translate("monitor", "位置"));
        break;
    case Command::OtherFunction:
    case Command::None:
        break;
    }
}

} // namespace

std::vector<Field> Fields(const Frame& frame)
{
    if (frame.role == Role::Timeout)
        return {}; // not a byte came
    if (frame.role == Role::Stray)
        return Layout(frame, std::nullopt).finish(QCoreApplication::translate("monitor", "杂散字节"), frame.checksum);
    const Command command = CommandOf(frame);
    Layout layout(frame, ChecksumAt(frame, command));
    AddressAndFunction(layout, frame, command);
    switch (frame.role) {
    case Role::Request:
        RequestFields(layout, command);
        break;
    case Role::Exception:
        layout.add(1, QCoreApplication::translate("monitor", "异常码"), [](Span b) { return ExceptionText(b[0]); });
        break;
    case Role::Answer:
    case Role::Fragment:
        AnswerFields(layout, frame, command);
        break;
    case Role::Stray:
    case Role::Timeout:
        break;
    }
    return layout.finish(QCoreApplication::translate("monitor", "其余字节"), frame.checksum);
}

} // namespace monitor
