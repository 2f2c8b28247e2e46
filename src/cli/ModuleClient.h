#pragma once
// One request, one answer: sends a frame, waits in an event loop (never spinning) until the answer
// is complete, has gone quiet or has not begun within the response timeout, checks it, and sends
// again after a silence or a bad answer, as often as the retries allow.

#include "serial/Protocol.h"

#include <QObject>
#include <QString>

namespace serial {
class SerialTransport;
}

namespace cli {

struct ExchangeSettings {
    int timeoutMs = 1000; // until the answer's first byte
    int retries = 2;      // further attempts after no answer or a bad one
    int baudRate = 9600;  // sets how long a silence ends an answer
    // Once an answer has begun, sleeps through the wire time of the rest of it and reads it at once,
    // rather than waking for every few bytes (up to 325 times for 160 values). Only for a client in a
    // thread of its own: the thread's other events wait meanwhile.
    bool sleepThroughAnswers = false;
};

enum class ExchangeResult {
    Answered, // a well-formed answer
    Refused,  // a MODBUS exception: the module understood and declined; not retried
    NoAnswer, // nothing came, every attempt
    BadAnswer, // something came, but never a well-formed answer
    LineLost, // the port went away
};

struct Exchange {
    ExchangeResult result = ExchangeResult::NoAnswer;
    serial::Bytes answer; // the answer, or the refusal (its code in byte 2)
    int attempts = 0;
    QString problem; // what was wrong with the last attempt, for the report
};

class ModuleClient : public QObject {
    Q_OBJECT
public:
    // The line must stay open for as long as the client is used.
    ModuleClient(serial::SerialTransport& line, const ExchangeSettings& settings, QObject* parent = nullptr);

    Exchange exchange(const serial::Request& request);

    const ExchangeSettings& settings() const { return m_settings; }

    // How long the line must be quiet before an unfinished answer counts as ended: 3.5 characters as
    // in MODBUS-RTU, but never less than what operating systems and USB adapters add between chunks.
    int silenceMs() const;

signals:
    // An attempt failed and another follows.
    void retrying(int attempt, const QString& problem);

private:
    enum class Ending { Complete, Silent, TimedOut, LineLost };
    Ending awaitAnswer(const serial::Request& request);

    serial::SerialTransport& m_line;
    ExchangeSettings m_settings;
    serial::Bytes m_received;
    bool m_lineLost = false;
    QString m_lostReason;
};

} // namespace cli
