#pragma once
// Recorded frames as text: one line each (the companion's --trace and sniff, the window's copy and text
// file), CSV records and JSON objects, all in the same words.

#include "monitor/TrafficFrame.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace core {
class DelimitedWriter;
}

namespace monitor {

// The local time of a wall-clock time, with its zone's offset.
QDateTime WallTime(std::int64_t wallMs);
// "2026-12-16 16:02:36.123", as the table and the text lines show it; CSV and JSON give the time as
// the reading log does ("2026-12-16T16:02:36.123+01:00").
QString WallText(std::int64_t wallMs);
// "15.2" milliseconds between a request and its answer; empty for none.
QString LatencyText(const Frame& frame);
// "#11" for the request a frame answers; empty for none.
QString AnswersText(const Frame& frame);
// "01 03 00 ..."
QString HexText(std::span<const std::uint8_t> bytes);

// The bytes 16 a line, each line led by the offset of its first byte in hex: "0010  08 CA 08 CC ...".
QString HexDump(std::span<const std::uint8_t> bytes);

// "2026-12-16 16:02:36.123  12345678 us  #12  接收  85 字节  校验正确  应答#11 15.2 ms  应答 40 个值: … | 01 03 50 …"
QString TextLine(const Frame& frame);

void WriteCsvHeader(core::DelimitedWriter& writer);
void WriteCsv(core::DelimitedWriter& writer, const Frame& frame);

QJsonObject JsonOf(const Frame& frame);

} // namespace monitor
