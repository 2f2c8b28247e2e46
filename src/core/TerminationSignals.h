#pragma once
// Ctrl+C and kill for programs that run until told to stop: the signal is turned into a call in the
// event loop, so the program can finish what it is doing and close its ports on the way out.

#include <QObject>
#include <functional>

namespace core {

// Calls `handler` in `context`'s event loop when SIGINT or SIGTERM arrives. After the first signal the
// default action is back, so a second one ends the program at once. False when the signals cannot be
// caught.
bool OnTerminationSignals(QObject* context, std::function<void()> handler);

} // namespace core
