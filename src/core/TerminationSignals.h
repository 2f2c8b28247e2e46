#pragma once
// Signals for programs that run until told to stop: Ctrl+C (and Ctrl+Break on Windows) and kill end them, `kill -USR1` asks them
// to report. Each signal is turned into a call in the event loop, so the program can finish what it
// is doing and close its ports on the way out.

#include <QObject>
#include <functional>

namespace core {

// Calls `handler` in `context`'s event loop when SIGINT or SIGTERM arrives (on Windows: Ctrl+C or
// Ctrl+Break). After the first signal the default action is back, so a second
// one ends the program at once. False when the signals cannot be caught.
bool OnTerminationSignals(QObject* context, std::function<void()> handler);

// Calls `handler` in `context`'s event loop each time SIGUSR1 arrives. False where the system has no
// such signal (Windows) or it cannot be caught.
bool OnReportSignal(QObject* context, std::function<void()> handler);

} // namespace core
