#pragma once
// Runs a procedure on the module (procedures/) from the window: each of its requests goes out through
// the request sequence under PendingKind SensorIdentity, held while a measurement read is on the line,
// and each answer the receive path takes goes back to it.

#include "handlers/ReceivePath.h"
#include "procedures/Procedure.h"

#include <QObject>
#include <functional>

namespace handlers {

struct WindowContext;
class Measurement;

class ProcedureRunner : public QObject {
    Q_OBJECT
public:
    ProcedureRunner(WindowContext& window, ReceivePath& receive, Measurement& measurement);

    // Sends the procedure's requests; `paused` is told whenever it has none to send (it has ended or
    // waits for a decision), `refused` when the receive path refused an answer: the procedure stops.
    // The procedure must live until then.
    void run(procedures::Procedure& procedure, std::function<void()> paused, std::function<void(const QString&)> refused);
    // After a decision: sends what the procedure asks now.
    void resume();

private:
    void sendNext();

    WindowContext& m_window;
    Measurement& m_measurement;
    procedures::Procedure* m_procedure = nullptr;
    std::function<void()> m_paused;
    std::function<void(const QString&)> m_refused;
};

} // namespace handlers
