#include "core/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace core {

namespace {

#ifdef Q_OS_UNIX
int g_signalPipe[2] = {-1, -1};

// Only async-signal-safe calls here: the event loop learns of the signal through the pipe.
void OnSignal(int)
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    const char byte = 1;
    [[maybe_unused]] const auto ignored = ::write(g_signalPipe[1], &byte, 1);
}
#else
std::function<void()>* g_handler = nullptr;
QObject* g_context = nullptr;

// Windows runs console signal handlers on a thread of their own; a queued call is safe from there.
void OnSignal(int)
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    QMetaObject::invokeMethod(g_context, [] { (*g_handler)(); }, Qt::QueuedConnection);
}
#endif

} // namespace

bool OnTerminationSignals(QObject* context, std::function<void()> handler)
{
#ifdef Q_OS_UNIX
    if (g_signalPipe[0] < 0 && ::pipe(g_signalPipe) != 0)
        return false;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier, handler = std::move(handler)] {
        char byte;
        [[maybe_unused]] const auto ignored = ::read(g_signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        handler();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
#else
    g_context = context;
    g_handler = new std::function<void()>(std::move(handler));
    return std::signal(SIGTERM, OnSignal) != SIG_ERR && std::signal(SIGINT, OnSignal) != SIG_ERR;
#endif
}

} // namespace core
