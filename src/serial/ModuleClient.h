#pragma once
// One request, one answer: sends a frame, waits in an event loop (never spinning) until the answer
// is complete, has gone quiet or has not begun within the response timeout, checks it, and sends
// again after a silence or a bad answer, as often as the retries allow.

#include "serial/Exchange.h"

#include <QObject>
#include <QString>

namespace serial {

class SerialTransport;

struct ExchangeSettings {
    int timeoutMs = 1000; // until the answer's first byte
    int retries = 2;      // further attempts after no answer or a bad one
    int baudRate = 9600;  // sets how long a silence ends an answer
    // Once an answer has begun, sleeps through the wire time of the rest of it and reads it at once,
    // rather than waking for every few bytes (up to 325 times for 160 values). Only for a client in a
    // thread of its own: the thread's other events wait meanwhile.
    bool sleepThroughAnswers = false;
};

class ModuleClient : public QObject, public Exchanger {
    Q_OBJECT
public:
    // The line must stay open for as long as the client is used.
    ModuleClient(SerialTransport& line, const ExchangeSettings& settings, QObject* parent = nullptr);

    Exchange exchange(const Request& request) override;

    const ExchangeSettings& settings() const { return m_settings; }

    // How long the line must be quiet before an unfinished answer counts as ended: 3.5 characters as
    // in MODBUS-RTU, but never less than what operating systems and USB adapters add between chunks.
    int silenceMs() const;

signals:
    // An attempt failed and another follows.
    void retrying(int attempt, const QString& problem);

private:
    enum class Ending { Complete, Silent, TimedOut, LineLost };
    Ending awaitAnswer(const Request& request);

    SerialTransport& m_line;
    ExchangeSettings m_settings;
    Bytes m_received;
    bool m_lineLost = false;
    QString m_lostReason;
};

} // namespace serial
