#pragma once
// Runs a procedure on the module (procedures/) from the window: each of its requests goes out through
// the request sequence under PendingKind SensorIdentity, held while a measurement read is on the line,
// and each answer the receive path takes goes back to it. A request the module does not answer in
// time, or one that cannot go out because the port is closed, ends as such for the procedure.

#include "handlers/ReceivePath.h"
#include "handlers/RequestSequence.h"
#include "procedures/Procedure.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace handlers {

struct WindowContext;
class Measurement;

class ProcedureRunner : public QObject {
    Q_OBJECT
public:
    // However fast the line, a request waits this long for its answer: the time the waiting text
    // in the status box promises.
    static constexpr int AnswerFloorMs = 3000;

    ProcedureRunner(WindowContext& window, ReceivePath& receive, Measurement& measurement);

    // Sends the procedure's requests; `paused` is told whenever it has none to send (it has ended or
    // waits for a decision), `refused` when the receive path refused an answer: the procedure stops.
    // The procedure must live until then.
    void run(procedures::Procedure& procedure, std::function<void()> paused, std::function<void(const QString&)> refused);
    // After a decision: sends what the procedure asks now.
    void resume();
    // Why the last request that failed did ("地址 1 在 3000 ms 内无应答", the port not open); empty
    // when every request of the procedure under way was answered.
    const QString& problem() const { return m_problem; }

private:
    void sendNext();
    void send(const Command& command);
    // The wait for the answer to `m_sent` is over without it.
    void answerMissed();
    void failed(serial::ExchangeResult result, const serial::Bytes& received, const QString& why);

    WindowContext& m_window;
    Measurement& m_measurement;
    procedures::Procedure* m_procedure = nullptr;
    std::function<void()> m_paused;
    std::function<void(const QString&)> m_refused;
    QTimer m_deadline;
    serial::Request m_sent;
    int m_waitMs = 0;
    QString m_problem;
};

} // namespace handlers
