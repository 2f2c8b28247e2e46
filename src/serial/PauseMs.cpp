#include "serial/PauseMs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace serial {

void PauseMs(int milliseconds)
{
    QElapsedTimer clock; // monotonic: a wrapping or adjusted wall clock cannot stretch the wait
    clock.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (clock.elapsed() < milliseconds) {
        // Sleep in the event loop until the rest of the wait is over or something happens.
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(milliseconds - clock.elapsed()), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace serial
