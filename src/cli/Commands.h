#pragma once
// The companion's commands, run against an open line: each sends its requests through the client,
// prints its results in the chosen format and returns the exit status.

#include "alarms/Limits.h"
#include "cli/Arguments.h"

#include <QObject>
#include <QTextStream>

namespace serial {
class ModuleClient;
class SerialTransport;
}

namespace cli {


struct Console {
    QTextStream& out;
    QTextStream& err;
    bool progressBar = false; // standard error is a terminal
    QTextStream* in = nullptr; // where a confirmation is answered; nothing: every question is answered no
    // Where the known stored lists, sensors.csv and replacements.csv are kept; empty: nowhere.
    QString settingsFolder;
};

// Ends a repeated reading after the reading under way (Ctrl+C).
class StopRequest : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void request();
    bool isRequested() const { return m_requested; }

signals:
    void requested();

private:
    bool m_requested = false;
};

// Runs the event loop until stopped or until the line is lost; why it was lost, or empty.
QString AwaitStopOrLoss(serial::SerialTransport& line, StopRequest& stop);


// With limits, read adds each value's state and check judges (check needs them).
int RunCommand(const Invocation& invocation, serial::ModuleClient& client, Console& console, StopRequest* stop = nullptr,
               const alarms::Limits* limits = nullptr);

} // namespace cli
