#include "core/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#else
#include <windows.h>
#endif

namespace core {

namespace {

#ifdef Q_OS_UNIX
int g_stopPipe[2] = {-1, -1};
int g_reportPipe[2] = {-1, -1};

// Only async-signal-safe calls here: the event loop learns of the signal through a pipe.
void OnStopSignal(int)
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    const char byte = 1;
    [[maybe_unused]] const auto ignored = ::write(g_stopPipe[1], &byte, 1);
}

void OnReport(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto ignored = ::write(g_reportPipe[1], &byte, 1);
}

// Calls `handler` for each byte written to the pipe; `once` stops listening after the first.
bool CallOnPipe(int (&fds)[2], QObject* context, bool once, std::function<void()> handler)
{
    if (fds[0] < 0 && ::pipe(fds) != 0)
        return false;
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier, once, &fds, handler = std::move(handler)] {
        char byte;
        [[maybe_unused]] const auto ignored = ::read(fds[0], &byte, 1);
        if (once)
            notifier->setEnabled(false);
        handler();
    });
    return true;
}

bool Catch(int signal, void (*function)(int))
{
    struct sigaction action {};
    action.sa_handler = function;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    return ::sigaction(signal, &action, nullptr) == 0;
}
#else
std::function<void()>* g_handler = nullptr;
QObject* g_context = nullptr;

// Windows calls console control handlers on a thread of its own; a queued call is safe from there.
// Closing the console is left to the default: Windows ends the process as soon as a handler returns.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    // Only the first: a second Ctrl+C ends the program at once.
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    QMetaObject::invokeMethod(g_context, [] { (*g_handler)(); }, Qt::QueuedConnection);
    return TRUE;
}
#endif

} // namespace

bool OnTerminationSignals(QObject* context, std::function<void()> handler)
{
#ifdef Q_OS_UNIX
    return CallOnPipe(g_stopPipe, context, true, std::move(handler)) && Catch(SIGTERM, OnStopSignal)
           && Catch(SIGINT, OnStopSignal);
#else
    g_context = context;
    g_handler = new std::function<void()>(std::move(handler));
    return ::SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
#endif
}

bool OnReportSignal(QObject* context, std::function<void()> handler)
{
#ifdef Q_OS_UNIX
    return CallOnPipe(g_reportPipe, context, false, std::move(handler)) && Catch(SIGUSR1, OnReport);
#else
    Q_UNUSED(context);
    Q_UNUSED(handler);
    return false;
#endif
}

} // namespace core
