#pragma once
// How long bytes take on the line, and how long a request waits for its answer: one rule for every
// reader of the module, so that a long answer at a slow speed is waited for wherever it is asked.
// The texts say what came of a wait that ended without the answer.

#include <QString>
#include <cstddef>

namespace serial {

// Every character on the line: a start bit, eight data bits, no parity, one stop bit ("N,8,1",
// the only setting the tool opens a line with).
inline constexpr int BitsPerCharacter = 10;

// From the end of a request to the start of its answer, at most: the module's own turnaround,
// with room for what a USB adapter or a device server adds.
inline constexpr int ModuleTurnaroundMs = 100;

// Milliseconds for `bytes` on the line at `baudRate`, rounded up.
int WireMs(std::size_t bytes, int baudRate);

// From sending a request until its whole answer must have come: the request's and the answer's
// time on the wire and the module's turnaround, rounded up to 10 ms, and never less than `floorMs`.
int AnswerWaitMs(std::size_t requestBytes, std::size_t answerBytes, int baudRate, int floorMs);

// "地址 1 在 450 ms 内无应答"
QString NoAnswerText(int address, int waitedMs);
// "应答不完整：收到 120/325 字节"
QString IncompleteAnswerText(std::size_t received, std::size_t expected);

} // namespace serial
