#pragma once
// One running qxsim (its path in the environment variable QXTOOL_SIM), serving the simulated module
// on a pseudo-terminal; stopped with SIGTERM when it goes out of scope.

#include <QProcess>
#include <QString>
#include <QStringList>

class SimProcess {
public:
    ~SimProcess();

    // Starts qxsim and waits for the device on its first line; empty on failure.
    QString start(const QStringList& arguments);
    // Ends it as a technician's Ctrl+C would; its pseudo-terminal goes with it.
    void stop();

    QProcess& process() { return m_process; }

    // Why the tests cannot use qxsim here, or empty when they can.
    static QString unavailable();

private:
    QProcess m_process;
};
