#pragma once
// The module's requests and what a well-formed answer to each looks like: one builder per command
// (header bytes and checksum), and the search of a received byte stream for that answer.
// Plain C++ so that anything talking to the module (the window, the command-line companion) builds
// the same frames and judges answers the same way.

#include "serial/Frame.h"
#include "serial/ModuleLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace serial {

constexpr std::uint8_t WildcardAddress = 250;
constexpr std::uint8_t ReadAddressFunction = 0x25;
constexpr std::uint8_t SettingFunction = 0x06;      // address change (0x0B) and search (0x0C)
constexpr std::uint8_t SerialTableFunction = 0x22;  // read-in (0x01), read (0x02), write (0x0C)
constexpr std::uint8_t ExceptionFlag = 0x80;        // set in the function code of a refusal
constexpr std::uint8_t FamilyCode = 0x28;           // first byte of every temperature sensor's number
constexpr std::size_t ExceptionLength = 5;          // address, function | 0x80, code, checksum

using SerialNumber = std::array<std::uint8_t, SerialSize>;

// What a well-formed answer must look like.
struct AnswerShape {
    // Byte 0 must be one of these; empty accepts any module (the wildcard read).
    std::vector<std::uint8_t> addresses;
    std::uint8_t function = 0;
    // The whole answer, checksum included.
    std::size_t length = 0;
    // Byte 2, when the answer carries the count of its data bytes. The module keeps only the low
    // byte of it, so 160 values (320 bytes) are announced as 64.
    std::optional<std::uint8_t> byteCount;
};

// Whether an answer from this address can be the answer of this shape.
bool AddressFits(const AnswerShape& shape, std::uint8_t address);

struct Request {
    Bytes frame; // everything that goes on the wire, checksum included
    AnswerShape answer;
};

// Every builder takes an answer from the wildcard address 250 from whichever module is on the bus.

// address, function, channel, start, 0, count: `count` values of 16 bits.
Request MeasurementRequest(std::uint8_t address, std::uint8_t function, std::uint8_t channel, std::uint8_t start,
                           std::uint8_t count);
// FA 25 02 00 00 01: whichever module is on the bus answers with its address in byte 3.
Request ReadAddressRequest();
// The module answers from its new address (byte 3 repeats it); an answer from the old one is accepted too.
Request ChangeAddressRequest(std::uint8_t present, std::uint8_t newAddress);
// Searches `channelCount` channels from `firstChannel`; a 0x00 byte follows the checksum on the wire.
Request SearchRequest(std::uint8_t address, std::uint8_t firstChannel, std::uint8_t channelCount);
// The first `count` entries of a channel's stored serial-number table.
Request ReadSerialsRequest(std::uint8_t address, std::uint8_t channel, std::uint8_t count);
// The serial number of the one sensor attached to a channel.
Request ReadInRequest(std::uint8_t address, std::uint8_t channel, std::uint8_t position);
// Stores one serial number at a position of a channel's table.
Request WriteSerialRequest(std::uint8_t address, std::uint8_t channel, std::uint8_t position,
                           const SerialNumber& serial);

// Where in the received bytes the answer stands, as far as they go.
struct AnswerSearch {
    enum class Kind {
        Waiting,   // no complete answer yet
        Answer,    // bytes [offset, offset + length) are the answer, checksum good
        Exception, // bytes [offset, offset + 5) are a refusal; its code is byte offset + 2
    };
    Kind kind = Kind::Waiting;
    std::size_t offset = 0;
    std::size_t length = 0;
};

// Looks for the answer in what has arrived so far. Bytes before it that cannot start it (noise on
// the line, leftovers of an earlier answer) are passed over; a candidate with a wrong checksum or
// byte count is not an answer, so a later one can still be found.
AnswerSearch FindAnswer(const AnswerShape& shape, std::span<const std::uint8_t> received);

// Why the bytes received by the time the line went quiet are no answer.
enum class AnswerFault {
    NoAnswer,      // nothing arrived
    WrongAddress,  // from another module
    WrongFunction, // another command's answer
    TooShort,      // the answer stopped before its length
    BadChecksum,
    WrongByteCount, // byte 2 announces other data than was asked for
    TooLong,       // more bytes than the answer has (only from CheckAnswer)
};
AnswerFault DiagnoseAnswer(const AnswerShape& shape, std::span<const std::uint8_t> received);

// Judges bytes taken as a whole to be the answer (the window reads a fixed count, or all that came):
// nothing when they are it, else the first fault in the order length, checksum, address, function
// code, byte count. The checksum comes before the fields it protects, which are meaningless without it.
std::optional<AnswerFault> CheckAnswer(const AnswerShape& shape, std::span<const std::uint8_t> answer);

// How the module answered a write: it echoes the serial number it stored in bytes 3 to 10 and the
// position in byte 11.
enum class WriteOutcome {
    Stored,      // the echo is the number and position sent
    NotStored,   // byte 3 is no temperature sensor's family code
    EchoDiffers, // the module stored something other than was sent
};
WriteOutcome JudgeWrite(std::span<const std::uint8_t> answer, std::uint8_t position, const SerialNumber& sent);
// The position byte of a write answer; the answer must hold it.
std::uint8_t WrittenPosition(std::span<const std::uint8_t> answer);

// The 16-bit register k (high byte first) of a measurement answer; the answer must hold it.
std::uint16_t RegisterAt(std::span<const std::uint8_t> answer, std::size_t k);

// The eight bytes of a serial number that start at `offset` of an answer; the answer must hold them.
SerialNumber SerialAt(std::span<const std::uint8_t> answer, std::size_t offset);

// Entry k (from 0) of a stored serial-number answer; the answer must hold it.
SerialNumber StoredSerialAt(std::span<const std::uint8_t> answer, std::size_t k);

// Whole answers, each beside its request above. The answer is one that FindAnswer or CheckAnswer
// took for the request's (so it holds everything the request asked for).

// MeasurementRequest: the `count` values, value k being position start + k.
std::vector<std::uint16_t> DecodeRegisters(std::span<const std::uint8_t> answer, std::size_t count);
// ReadAddressRequest and ChangeAddressRequest: the address the module now answers at.
std::uint8_t DecodeAddress(std::span<const std::uint8_t> answer);
// SearchRequest: the number of sensors found on each of `channelCount` channels.
std::vector<int> DecodeSearchCounts(std::span<const std::uint8_t> answer, std::size_t channelCount);
// ReadSerialsRequest: the first `count` entries of the table.
std::vector<SerialNumber> DecodeStoredSerials(std::span<const std::uint8_t> answer, std::size_t count);

// ReadInRequest: the serial number read in, and whether it is a temperature sensor's at all (the
// module answers with another family code when no sensor, or more than one, is attached).
struct ReadInAnswer {
    SerialNumber serial{};
    bool recognised = false;
};
ReadInAnswer DecodeReadIn(std::span<const std::uint8_t> answer);

} // namespace serial
