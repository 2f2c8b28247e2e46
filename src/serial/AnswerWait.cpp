#include "serial/AnswerWait.h"

#include <QCoreApplication>
#include <algorithm>

namespace serial {

int WireMs(std::size_t bytes, int baudRate)
{
    const qint64 baud = std::max(baudRate, 1);
    return static_cast<int>((static_cast<qint64>(bytes) * BitsPerCharacter * 1000 + baud - 1) / baud);
}

int AnswerWaitMs(std::size_t requestBytes, std::size_t answerBytes, int baudRate, int floorMs)
{
    const int needed = WireMs(requestBytes, baudRate) + ModuleTurnaroundMs + WireMs(answerBytes, baudRate);
    // Whole tens read better in the message that names the wait.
    return std::max(floorMs, (needed + 9) / 10 * 10);
}

QString NoAnswerText(int address, int waitedMs)
{
    return QCoreApplication::translate("serial", "地址 %1 在 %2 ms 内无应答").arg(address).arg(waitedMs);
}

QString IncompleteAnswerText(std::size_t received, std::size_t expected)
{
    return QCoreApplication::translate("serial", "应答不完整：收到 %1/%2 字节").arg(received).arg(expected);
}

} // namespace serial
