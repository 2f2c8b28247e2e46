#pragma once
// The qxsim program running beside the caller, for end-to-end tests and benchmarks that need the
// module behind a real pseudo-terminal. Ended (SIGTERM, then kill) when it goes out of scope.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace sim {

class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the program and waits for the device on its first line; empty on failure.
    QString start(const QString& program, const QStringList& arguments);
    // Ends it as a technician's Ctrl+C would; its pseudo-terminal goes with it.
    void stop();

    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

} // namespace sim
