#include "serial/Protocol.h"

#include <algorithm>

namespace serial {

namespace {

Request Build(Bytes header, AnswerShape answer)
{
    AppendCrc(header);
    return {std::move(header), std::move(answer)};
}

// The wildcard address is answered by whichever module is on the bus, from its own address.
std::vector<std::uint8_t> From(std::uint8_t address)
{
    if (address == WildcardAddress)
        return {};
    return {address};
}

bool ByteCountFits(const AnswerShape& shape, std::span<const std::uint8_t> answer)
{
    return !shape.byteCount || answer[2] == *shape.byteCount;
}

std::uint8_t ExceptionFunction(const AnswerShape& shape)
{
    return static_cast<std::uint8_t>(shape.function | ExceptionFlag);
}

} // namespace

bool AddressFits(const AnswerShape& shape, std::uint8_t address)
{
    return shape.addresses.empty() || std::ranges::find(shape.addresses, address) != shape.addresses.end();
}

Request MeasurementRequest(std::uint8_t address, std::uint8_t function, std::uint8_t channel, std::uint8_t start,
                           std::uint8_t count)
{
    return Build({address, function, channel, start, 0, count},
                 {From(address), function, 2u * count + 5, static_cast<std::uint8_t>(2 * count)});
}

Request ReadAddressRequest()
{
    return Build({WildcardAddress, ReadAddressFunction, 0x02, 0x00, 0x00, 0x01},
                 {From(WildcardAddress), ReadAddressFunction, 7, {}});
}

Request ChangeAddressRequest(std::uint8_t present, std::uint8_t newAddress)
{
    // Through the wildcard any module may answer, as for every other request sent to it.
    std::vector<std::uint8_t> answering = From(present);
    if (!answering.empty())
        answering.insert(answering.begin(), newAddress);
    return Build({present, SettingFunction, 0x0B, 0x00, 0x00, newAddress}, {answering, SettingFunction, 7, {}});
}

Request SearchRequest(std::uint8_t address, std::uint8_t firstChannel, std::uint8_t channelCount)
{
    Request request = Build({address, SettingFunction, 0x0C, firstChannel, 0x01, channelCount},
                            {From(address), SettingFunction, channelCount + 5u, channelCount});
    request.frame.push_back(0x00);
    return request;
}

Request ReadSerialsRequest(std::uint8_t address, std::uint8_t channel, std::uint8_t count)
{
    return Build({address, SerialTableFunction, 0x02, channel, 0x00, count},
                 {From(address), SerialTableFunction, 8u * count + 5, static_cast<std::uint8_t>(8 * count)});
}

Request ReadInRequest(std::uint8_t address, std::uint8_t channel, std::uint8_t position)
{
    return Build({address, SerialTableFunction, 0x01, channel, position, 0x04},
                 {From(address), SerialTableFunction, 13, std::uint8_t(8)});
}

Request WriteSerialRequest(std::uint8_t address, std::uint8_t channel, std::uint8_t position,
                           const SerialNumber& serial)
{
    Bytes header{address, SerialTableFunction, 0x0C, channel, position};
    header.insert(header.end(), serial.begin(), serial.end());
    // Byte 2 of the answer repeats the sub-function, not a count.
    return Build(std::move(header), {From(address), SerialTableFunction, 14, {}});
}

AnswerSearch FindAnswer(const AnswerShape& shape, std::span<const std::uint8_t> received)
{
    for (std::size_t i = 0; i + 1 < received.size(); ++i) {
        if (!AddressFits(shape, received[i]))
            continue;
        const std::size_t available = received.size() - i;
        if (received[i + 1] == shape.function && available >= shape.length
            && HasValidCrc(received.subspan(i, shape.length)) && ByteCountFits(shape, received.subspan(i)))
            return {AnswerSearch::Kind::Answer, i, shape.length};
        if (received[i + 1] == ExceptionFunction(shape) && available >= ExceptionLength
            && HasValidCrc(received.subspan(i, ExceptionLength)))
            return {AnswerSearch::Kind::Exception, i, ExceptionLength};
    }
    return {};
}

AnswerFault DiagnoseAnswer(const AnswerShape& shape, std::span<const std::uint8_t> received)
{
    if (received.empty())
        return AnswerFault::NoAnswer;
    for (std::size_t i = 0; i < received.size(); ++i) {
        if (!AddressFits(shape, received[i]))
            continue;
        if (i + 1 == received.size())
            return AnswerFault::TooShort;
        const std::size_t available = received.size() - i;
        if (received[i + 1] == shape.function) {
            if (available < shape.length)
                return AnswerFault::TooShort;
            return HasValidCrc(received.subspan(i, shape.length)) ? AnswerFault::WrongByteCount
                                                                  : AnswerFault::BadChecksum;
        }
        if (received[i + 1] == ExceptionFunction(shape))
            return available >= ExceptionLength ? AnswerFault::BadChecksum : AnswerFault::TooShort;
    }
    return AddressFits(shape, received[0]) ? AnswerFault::WrongFunction : AnswerFault::WrongAddress;
}

std::optional<AnswerFault> CheckAnswer(const AnswerShape& shape, std::span<const std::uint8_t> answer)
{
    if (answer.size() < shape.length)
        return answer.empty() ? AnswerFault::NoAnswer : AnswerFault::TooShort;
    if (answer.size() > shape.length)
        return AnswerFault::TooLong;
    if (!HasValidCrc(answer))
        return AnswerFault::BadChecksum;
    if (!AddressFits(shape, answer[0]))
        return AnswerFault::WrongAddress;
    if (answer[1] != shape.function)
        return AnswerFault::WrongFunction;
    if (!ByteCountFits(shape, answer))
        return AnswerFault::WrongByteCount;
    return std::nullopt;
}

WriteOutcome JudgeWrite(std::span<const std::uint8_t> answer, std::uint8_t position, const SerialNumber& sent)
{
    if (answer[FirstDataByte] != FamilyCode)
        return WriteOutcome::NotStored;
    return SerialAt(answer, FirstDataByte) == sent && WrittenPosition(answer) == position ? WriteOutcome::Stored
                                                                             : WriteOutcome::EchoDiffers;
}

std::uint8_t WrittenPosition(std::span<const std::uint8_t> answer)
{
    return answer[FirstDataByte + SerialSize];
}

std::uint16_t RegisterAt(std::span<const std::uint8_t> answer, std::size_t k)
{
    return static_cast<std::uint16_t>(answer[FirstDataByte + 2 * k] << 8 | answer[FirstDataByte + 1 + 2 * k]);
}

SerialNumber SerialAt(std::span<const std::uint8_t> answer, std::size_t offset)
{
    SerialNumber serial{};
    std::copy_n(answer.begin() + static_cast<std::ptrdiff_t>(offset), serial.size(), serial.begin());
    return serial;
}

SerialNumber StoredSerialAt(std::span<const std::uint8_t> answer, std::size_t k)
{
    return SerialAt(answer, FirstDataByte + SerialSize * k);
}

std::vector<std::uint16_t> DecodeRegisters(std::span<const std::uint8_t> answer, std::size_t count)
{
    std::vector<std::uint16_t> values;
    values.reserve(count);
    for (std::size_t k = 0; k < count; ++k)
        values.push_back(RegisterAt(answer, k));
    return values;
}

std::uint8_t DecodeAddress(std::span<const std::uint8_t> answer)
{
    return answer[FirstDataByte];
}

std::vector<int> DecodeSearchCounts(std::span<const std::uint8_t> answer, std::size_t channelCount)
{
    const auto first = answer.begin() + static_cast<std::ptrdiff_t>(FirstDataByte);
    return std::vector<int>(first, first + static_cast<std::ptrdiff_t>(channelCount));
}

std::vector<SerialNumber> DecodeStoredSerials(std::span<const std::uint8_t> answer, std::size_t count)
{
    std::vector<SerialNumber> serials;
    serials.reserve(count);
    for (std::size_t k = 0; k < count; ++k)
        serials.push_back(StoredSerialAt(answer, k));
    return serials;
}

ReadInAnswer DecodeReadIn(std::span<const std::uint8_t> answer)
{
    return {SerialAt(answer, FirstDataByte), answer[FirstDataByte] == FamilyCode};
}

} // namespace serial
