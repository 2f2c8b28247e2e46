// The alarm list: opening its window with 100,000 events in the history (goal: under 200 ms, until
// it is shown and painted), and the process's resident memory as five times as many events go
// through the bounded history (goal: flat).
// Run: build/bench/bench_alarms

#include "BenchSupport.h"
#include "handlers/Alarms.h"
#include "handlers/Measurement.h"
#include "sim/SimulatedTransport.h"
#include "ui/AlarmListWindow.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "window/ToolWindow.h"
#include "window/WindowHandlers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdio>

namespace {

constexpr int Sensors = 160;

} // namespace

int main(int argc, char* argv[])
{
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);

    QTemporaryDir dir;
    for (const auto& [name, content] : {std::pair{"comm.set", "4,19200\r\n"}, std::pair{"ModSet.set", "10,10,160,1\r\n"},
                                        std::pair{"limits.ini", "[defaults]\nhigh=30\nlow=-30\n"}}) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }
    ui::QtDialogs dialogs;
    window::ToolWindow tool(new sim::SimulatedTransport, dialogs, dir.path());
    tool.Load();
    handlers::Alarms& alarms = tool.handlers().alarms;
    handlers::Measurement& measurement = tool.handlers().measurement;

    // Each cycle takes every sensor of ten groups across the high limit or back: 1,600 events.
    int cycle = 0;
    const auto runCycles = [&](int count) {
        for (int end = cycle + count; cycle < end; ++cycle) {
            const std::vector<std::uint16_t> raw(Sensors, cycle % 2 ? 2000 : 3100);
            for (int group = 1; group <= 10; ++group)
                emit measurement.groupDecoded(10, group, raw);
            QCoreApplication::processEvents();
        }
    };
    runCycles(64);
    const long afterFirst = ResidentKib();
    std::printf("history: %zu events (bound %zu), %zu active\n", alarms.list().history().size(), alarms.list().historyLimit(),
                alarms.list().active().size());

    QElapsedTimer clock;
    clock.start();
    alarms.Open();
    ui::AlarmListWindow* view = alarms.view();
    while (!view->windowHandle() || !view->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    view->repaint();
    const double openMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    std::printf("alarm list opened and painted with %d active and %d history rows: %.1f ms (goal: under 200 ms)\n",
                view->tblAlarms->model()->rowCount(), view->tblAlarmHistory->model()->rowCount(), openMs);

    view->hide();
    // The window's own memory (its widgets, the backing store, glyphs) apart from the history's.
    const long afterOpen = ResidentKib();
    runCycles(5 * 64);
    const long afterMore = ResidentKib();
    std::printf("resident memory after %d events: %ld KB; with the list opened once: %ld KB; after %d more events: %ld KB (%+ld KB)\n",
                64 * 1600, afterFirst, afterOpen, 5 * 64 * 1600, afterMore, afterMore - afterOpen);
    return 0;
}
