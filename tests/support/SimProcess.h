#pragma once
// qxsim for end-to-end tests and benchmarks: whether it can be started here (its path in the
// environment variable QXTOOL_SIM), and the program running beside the caller with the module
// behind a real pseudo-terminal.

#include <QProcess>
#include <QString>
#include <QStringList>

// How a test reaches the simulated module: a pseudo-terminal (POSIX systems only) or TCP.
enum class SimLine { PseudoTerminal, Tcp };

// Why the tests cannot use qxsim on such a line here, or empty when they can.
QString SimUnavailable(SimLine line = SimLine::PseudoTerminal);

// The programs under test: qxsim, and qxcli built beside it (their files, with .exe on Windows).
QString SimProgram();
QString CliProgram();

// A started program, ended (SIGTERM, then kill) when it goes out of scope.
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
