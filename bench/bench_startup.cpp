// Start-up time with the largest layout (10 channels of 160 sensors) against the smallest
// (1 channel of 1 sensor): time from creating the main window until it is shown and painted
// (on its start tab; goal: ratio at most 1.3), and the first paint of the data tab with the grid
// (goal: ratio at most 2).
// Run: build/bench/bench_startup

#include "BenchSupport.h"
#include "serial/PortTransport.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "window/ToolWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Timing {
    double startup;
    double gridPaint;
    double gridRepaint;
};

Timing startupMilliseconds(const QByteArray& modSet)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("ModSet.set"));
    file.open(QIODevice::WriteOnly);
    file.write(modSet);
    file.close();
    ui::QtDialogs dialogs;

    QElapsedTimer clock;
    clock.start();
    window::ToolWindow tool(new serial::PortTransport(dir.filePath("ports.map")), dialogs, dir.path());
    tool.Load();
    ui::MainWindow& window = tool.view();
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    window.repaint();
    QCoreApplication::processEvents();
    const double startup = static_cast<double>(clock.nsecsElapsed()) / 1e6;

    clock.restart();
    window.SSTab1->setCurrentIndex(0);
    window.repaint();
    QCoreApplication::processEvents();
    const double firstPaint = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    window.repaint();
    return {startup, firstPaint, static_cast<double>(clock.nsecsElapsed()) / 1e6};
}

} // namespace

int main(int argc, char* argv[])
{
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    startupMilliseconds("1,1,1,1\r\n"); // warm up fonts and styles

    constexpr int runs = 7;
    std::vector<double> small, large, smallPaint, largePaint, largeRepaint;
    for (int i = 0; i < runs; ++i) {
        const Timing a = startupMilliseconds("1,1,1,1\r\n");
        const Timing b = startupMilliseconds("1,10,160,1\r\n");
        small.push_back(a.startup);
        large.push_back(b.startup);
        smallPaint.push_back(a.gridPaint);
        largePaint.push_back(b.gridPaint);
        largeRepaint.push_back(b.gridRepaint);
    }
    const double s = median(small), l = median(large);
    std::printf("start-up, 1 channel x 1 sensor:      %8.2f ms (median of %d)\n", s, runs);
    std::printf("start-up, 10 channels x 160 sensors: %8.2f ms (median of %d)\n", l, runs);
    std::printf("ratio: %.3f (goal: at most 1.3)\n", l / s);
    std::printf("first paint of the data tab: %.2f ms (1 x 1), %.2f ms (10 x 160), ratio %.3f (goal: at most 2)\n",
                median(smallPaint), median(largePaint), median(largePaint) / median(smallPaint));
    std::printf("repaint of the data tab (10 x 160): %.2f ms\n", median(largeRepaint));
    return 0;
}
