#include "serial/ModuleClient.h"

#include "serial/AnswerWait.h"
#include "serial/SerialTransport.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace serial {

namespace {

QString HexByte(std::uint8_t value)
{
    return QString::fromStdString(FormatHex(value));
}

QString ProblemText(AnswerFault fault, const Request& request, const Bytes& received,
                    int timeoutMs)
{
    switch (fault) {
    case AnswerFault::NoAnswer:
        return QStringLiteral("no answer within %1 ms").arg(timeoutMs);
    case AnswerFault::WrongAddress:
        return QStringLiteral("answer from address %1").arg(received.front());
    case AnswerFault::WrongFunction:
        return QStringLiteral("answer with function code %1 instead of %2")
            .arg(received.size() > 1 ? HexByte(received[1]) : QString(), HexByte(request.answer.function));
    case AnswerFault::TooShort:
        return QStringLiteral("answer cut short (%1 bytes, %2 expected)").arg(received.size()).arg(request.answer.length);
    case AnswerFault::BadChecksum:
        return QStringLiteral("answer with a wrong checksum");
    case AnswerFault::WrongByteCount:
        return QStringLiteral("answer with a byte count other than %1").arg(int(request.answer.byteCount.value_or(0)));
    case AnswerFault::TooLong:
        break; // the search takes the answer out of a longer stream
    }
    return {};
}

// The wire time of what is still to come of an answer that has begun as the request's answer does
// (an exception or stray bytes: nothing is foreseen).
int RestOfAnswerMs(const AnswerShape& shape, const Bytes& received, int baudRate)
{
    if (received.size() < 2 || received[1] != shape.function || received.size() >= shape.length)
        return 0;
    return WireMs(shape.length - received.size(), baudRate);
}

} // namespace

ModuleClient::ModuleClient(SerialTransport& line, const ExchangeSettings& settings, QObject* parent)
    : QObject(parent)
    , m_line(line)
    , m_settings(settings)
{
    connect(&m_line, &SerialTransport::lineLost, this, [this](const QString& reason) {
        m_lineLost = true;
        m_lostReason = reason;
    });
}

int ModuleClient::silenceMs() const
{
    return std::max(50, WireMs(4, m_settings.baudRate));
}

ModuleClient::Ending ModuleClient::awaitAnswer(const Request& request)
{
    QEventLoop loop;
    std::optional<Ending> ending;
    auto finish = [&](Ending how) {
        if (!ending) {
            ending = how;
            loop.quit();
        }
    };

    auto makeTimer = [&](Ending how) {
        auto* timer = new QTimer(&loop);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, &loop, [&finish, how] { finish(how); });
        return timer;
    };
    QTimer* response = makeTimer(Ending::TimedOut);
    QTimer* silence = makeTimer(Ending::Silent);
    QTimer* deadline = makeTimer(Ending::Silent); // a line that never stops chattering

    connect(&m_line, &SerialTransport::bytesArrived, &loop, [&](const QByteArray& bytes) {
        m_received.insert(m_received.end(), bytes.begin(), bytes.end());
        if (FindAnswer(request.answer, m_received).kind != AnswerSearch::Kind::Waiting) {
            finish(Ending::Complete);
            return;
        }
        response->stop();
        if (m_settings.sleepThroughAnswers)
            QThread::msleep(unsigned(RestOfAnswerMs(request.answer, m_received, m_settings.baudRate)));
        silence->start(silenceMs());
    });
    connect(&m_line, &SerialTransport::lineLost, &loop, [&] { finish(Ending::LineLost); });

    m_received.clear();
    if (!m_line.isOpen() || m_lineLost)
        return Ending::LineLost;
    const int requestMs = WireMs(request.frame.size(), m_settings.baudRate);
    m_line.write(QByteArray(reinterpret_cast<const char*>(request.frame.data()), qsizetype(request.frame.size())));
    response->start(requestMs + m_settings.timeoutMs);
    deadline->start(requestMs + m_settings.timeoutMs + 2 * WireMs(request.answer.length, m_settings.baudRate)
                    + silenceMs());
    loop.exec();
    return *ending;
}

Exchange ModuleClient::exchange(const Request& request)
{
    Exchange exchange;
    for (int attempt = 1; attempt <= 1 + m_settings.retries; ++attempt) {
        exchange.attempts = attempt;
        if (awaitAnswer(request) == Ending::LineLost) {
            exchange.result = ExchangeResult::LineLost;
            exchange.problem = m_lostReason.isEmpty() ? QStringLiteral("the port went away")
                                                      : QStringLiteral("the port went away: %1").arg(m_lostReason);
            return exchange;
        }
        const AnswerSearch found = FindAnswer(request.answer, m_received);
        if (found.kind != AnswerSearch::Kind::Waiting) {
            const auto first = m_received.begin() + static_cast<std::ptrdiff_t>(found.offset);
            exchange.answer.assign(first, first + static_cast<std::ptrdiff_t>(found.length));
            if (found.kind == AnswerSearch::Kind::Answer) {
                exchange.result = ExchangeResult::Answered;
                exchange.problem.clear();
            } else {
                exchange.result = ExchangeResult::Refused;
                exchange.problem = QStringLiteral("refused with exception code %1").arg(exchange.answer[2]);
            }
            return exchange;
        }
        const AnswerFault fault = DiagnoseAnswer(request.answer, m_received);
        exchange.result = fault == AnswerFault::NoAnswer ? ExchangeResult::NoAnswer : ExchangeResult::BadAnswer;
        exchange.problem = ProblemText(fault, request, m_received, m_settings.timeoutMs);
        if (attempt <= m_settings.retries)
            emit retrying(attempt, exchange.problem);
    }
    return exchange;
}

} // namespace serial
