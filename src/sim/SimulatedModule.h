#pragma once
// The acquisition module as a slave on the bus: takes request bytes off the line, answers every request
// the tool sends, and says when each answer byte is on the wire, so that a transport can pace them.
// Plain C++: the in-process transport, the pseudo-terminal server and the tests share it.

#include "serial/Frame.h"
#include "sim/ModuleState.h"

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

using Micros = std::chrono::microseconds;

// How long `byteCount` bytes take on the line: 10 bits each (start, 8 data, stop) at `baudRate`.
Micros LineTime(int baudRate, std::int64_t byteCount);

enum class FaultKind {
    None,
    NoAnswer,   // the request is carried out but not answered
    Late,       // the answer starts `amount` ms later than usual
    Truncated,  // only the first `amount` bytes go out
    BadCrc,     // the checksum's high byte is inverted
    StrayBytes, // `amount` 0xFF bytes go out before the answer
    Exception,  // a MODBUS exception with code `amount` replaces the answer; nothing is carried out
    SlowBytes,  // `amount` ms of silence between answer bytes
    TableLocked, // the serial-number memory keeps what it holds: writes, read-ins and searches are answered
                 // as usual but change nothing, so a read-back shows the old entries
};

// One misbehaviour, for tests. It hits the next request the module would answer and is then spent,
// unless it is persistent; setting another replaces it.
struct Fault {
    FaultKind kind = FaultKind::None;
    int amount = 0;
    bool persistent = false;
};

// "no-answer", "late:200", "truncate:4", "bad-crc", "stray:3", "exception:4", "slow:5", "table-locked"; persistence is
// the caller's to set. On a mistake returns false and says why.
bool ParseFault(std::string_view text, Fault* fault, std::string* error);

// An answer and the moment each of its bytes has fully arrived at the other end.
struct Answer {
    serial::Bytes bytes;
    std::vector<Micros> due;
};

class SimulatedModule {
public:
    explicit SimulatedModule(ModuleState state = DefaultState());

    const ModuleState& state() const { return m_state; }
    ModuleState& state() { return m_state; }

    void setBaudRate(int baudRate) { m_baudRate = baudRate; }
    int baudRate() const { return m_baudRate; }
    void setFault(const Fault& fault) { m_fault = fault; }

    // Bytes taken off the line, the last of them complete at `at`; returns the answers they call for.
    // Requests are framed by their known lengths and checksum; a byte that starts no valid request is
    // dropped, so noise never wedges the receiver. Bytes that arrive while an answer is going out are
    // not heard.
    std::vector<Answer> receive(std::span<const std::uint8_t> bytes, Micros at);

    // The line has been quiet for silenceTime() (3.5 characters): an unfinished request is dropped.
    void lineSilent() { m_received.clear(); }
    Micros silenceTime() const;

    // Port closed or reopened: nothing half-received, no answer still on the wire.
    void resetLine();

private:
    serial::Bytes respond(std::span<const std::uint8_t> request);
    serial::Bytes readValues(std::span<const std::uint8_t> request) const;
    serial::Bytes changeAddress(std::span<const std::uint8_t> request);
    serial::Bytes search(std::span<const std::uint8_t> request);
    serial::Bytes readStoredSerials(std::span<const std::uint8_t> request) const;
    serial::Bytes readInSensor(std::span<const std::uint8_t> request);
    serial::Bytes writeSerial(std::span<const std::uint8_t> request);
    serial::Bytes exception(std::uint8_t function, std::uint8_t code) const;

    ModuleState m_state;
    int m_baudRate = 9600;
    Fault m_fault;
    serial::Bytes m_received;
    // The module drives the bus from m_sendingFrom until m_lineBusyUntil.
    Micros m_sendingFrom{0};
    Micros m_lineBusyUntil{0};
};

} // namespace sim
