// Measurement against the simulated module at 19200 bit/s, one channel of 160 sensors:
//  1. a single-channel read of all 160 values (a 325-byte answer): the time from the arrival of the
//     answer's last byte until its value group is decoded and the boxes that changed are painted, against
//     the answer's time on the wire (goal: under 1 %); the status box and lamp, which repaint in the
//     same turn, are shown apart;
//  2. the single-channel cycle at 1000 ms for 10 s: the processor share between ticks, and per tick;
//  3. judging a 10 x 160 cycle against the limits (the alarms' share of each decoded group), steady
//     and with every sensor changing state, against ten times the decoding and painting of part 1
//     (goal: under 2 %).
// Processor time is the whole process's (std::clock: CPU time on POSIX systems), the in-process
// simulated module included.
// Run: build/bench/bench_measure

#include "BenchSupport.h"
#include "handlers/Measurement.h"
#include "sim/SimulatedTransport.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "window/ToolWindow.h"
#include "window/WindowHandlers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace {

constexpr int Sensors = 160;
constexpr int AnswerBytes = 2 * Sensors + 5;
constexpr int BaudRate = 19200;

struct Moment {
    qint64 wallNs;
    qint64 cpuNs;
};

QElapsedTimer wallClock;

Moment now()
{
    return {wallClock.nsecsElapsed(), static_cast<qint64>(std::clock() * (1e9 / CLOCKS_PER_SEC))};
}

// The simulated line, noting when each request goes out: the start of a cycle's tick.
class TimedLine : public sim::SimulatedTransport {
public:
    using sim::SimulatedTransport::SimulatedTransport;
    void write(const QByteArray& bytes) override
    {
        sends.push_back(now());
        sim::SimulatedTransport::write(bytes);
    }
    std::vector<Moment> sends;
};

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    wallClock.start();

    QTemporaryDir dir;
    for (const auto& [name, content] : {std::pair{"comm.set", "4,19200\r\n"}, std::pair{"ModSet.set", "1,1,160,1\r\n"},
                                        std::pair{"limits.ini", "[defaults]\nhigh=30\nlow=-30\nhigh_critical=40\nrise=2\n"
                                                                "rise_window=7d\nhysteresis=0.5\n"}}) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }
    auto* line = new TimedLine(*sim::ParseState("address 1\nchannel 1 sensors 160 from -20.00 step 0.37\n"
                                                "value 1 9 not-recognised\n",
                                                nullptr));

    // Connected before the window's serial control, so it runs first when bytes arrive.
    int received = 0;
    std::optional<Moment> lastByte;
    QObject::connect(line, &serial::SerialTransport::bytesArrived, [&](const QByteArray& bytes) {
        received += static_cast<int>(bytes.size());
        if (received >= AnswerBytes && !lastByte)
            lastByte = now();
    });

    ui::QtDialogs dialogs;
    window::ToolWindow tool(line, dialogs, dir.path());
    tool.Load();
    ui::MainWindow& window = tool.view();
    window.SSTab1->setCurrentIndex(0);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    // Connected after the serial control: the receive path has decoded the answer; paint what it
    // changed now rather than at the next turn of the event loop. The status box and the status lamp
    // have asked for their paint already; the group gathers the boxes written into one request when
    // its turn comes, so it is painted after them, and apart.
    std::optional<Moment> decoded, othersPainted, painted;
    QObject::connect(line, &serial::SerialTransport::bytesArrived, [&] {
        if (lastByte && !painted) {
            decoded = now();
            QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
            othersPainted = now();
            QCoreApplication::sendPostedEvents(window.grid.FrameShow[0]);
            QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
            painted = now();
        }
    });

    // 1. Decoding and painting a full channel.
    window.txtChannel->setText("1");
    window.txtStartID->setText("1");
    std::vector<double> totalWall, totalCpu, decodeCpu, paintCpu, othersCpu;
    int blackBoxes = 0;
    for (int run = 0; run < 31; ++run) {
        received = 0;
        lastByte.reset();
        decoded.reset();
        othersPainted.reset();
        painted.reset();
        window.comDoOnce->click();
        if (!painted) {
            std::printf("read %d: no complete answer within the wait\n", run);
            return 1;
        }
        const auto ms = [](qint64 ns) { return static_cast<double>(ns) / 1e6; };
        totalWall.push_back(ms(painted->wallNs - lastByte->wallNs));
        const qint64 othersNs = othersPainted->cpuNs - decoded->cpuNs;
        totalCpu.push_back(ms(painted->cpuNs - lastByte->cpuNs - othersNs));
        decodeCpu.push_back(ms(decoded->cpuNs - lastByte->cpuNs));
        paintCpu.push_back(ms(painted->cpuNs - othersPainted->cpuNs));
        othersCpu.push_back(ms(othersNs));
        blackBoxes = 0;
        for (int r = 0; r < Sensors; ++r)
            blackBoxes += window.grid.box(1, r)->foreColor() == Qt::black && !window.grid.box(1, r)->text().isEmpty();
    }
    const double wireMs = static_cast<double>(sim::LineTime(BaudRate, AnswerBytes).count()) / 1e3;
    std::printf("answer of %d values (%d bytes) on the wire at %d bit/s: %.1f ms; %d boxes written\n", Sensors, AnswerBytes,
                BaudRate, wireMs, blackBoxes);
    std::printf("last byte to group painted, medians of %zu reads (goal: under 1 %% of the wire time):\n", totalWall.size());
    std::printf("  processor time %.3f ms = %.2f %% (receive path and decoding %.3f ms, painting the group %.3f ms)\n",
                median(totalCpu), 100.0 * median(totalCpu) / wireMs, median(decodeCpu), median(paintCpu));
    std::printf("  elapsed time   %.3f ms = %.2f %% (includes waiting for a busy processor, and the rest below)\n",
                median(totalWall), 100.0 * median(totalWall) / wireMs);
    std::printf("  not counted above: the status box and the status lamp repainting in the same turn, %.3f ms\n",
                median(othersCpu));

    // 2. The single-channel cycle at 1000 ms.
    std::vector<Moment> tickEnds;
    QObject::connect(window.Timer2, &ui::FormTimer::Timer, [&] { tickEnds.push_back(now()); });
    line->sends.clear();
    window.txtTimerSet[0]->setText("1000");
    const Moment start = now();
    window.cmdOneM->click();
    runEventsFor(10500);
    window.cmdStopOnce->click();
    const Moment end = now();

    double idleWall = 0, idleCpu = 0, tickCpu = 0;
    const std::size_t ticks = std::min(line->sends.size(), tickEnds.size());
    for (std::size_t i = 0; i < ticks; ++i) {
        tickCpu += static_cast<double>(tickEnds[i].cpuNs - line->sends[i].cpuNs);
        if (i + 1 < line->sends.size()) {
            idleWall += static_cast<double>(line->sends[i + 1].wallNs - tickEnds[i].wallNs);
            idleCpu += static_cast<double>(line->sends[i + 1].cpuNs - tickEnds[i].cpuNs);
        }
    }
    std::printf("single-channel cycle at 1000 ms: %zu ticks in %.1f s, counter at %s\n", ticks,
                static_cast<double>(end.wallNs - start.wallNs) / 1e9, qPrintable(window.lblCounter->text()));
    std::printf("processor share between ticks: %.3f %% (%.2f ms in %.1f s)\n", 100.0 * idleCpu / idleWall, idleCpu / 1e6,
                idleWall / 1e9);
    std::printf("processor time per tick (read, wait, decode, paint): %.2f ms\n", ticks ? tickCpu / 1e6 / static_cast<double>(ticks) : 0.0);
    std::printf("processor share over the whole run: %.3f %%\n",
                100.0 * static_cast<double>(end.cpuNs - start.cpuNs) / static_cast<double>(end.wallNs - start.wallNs));

    // 3. Judging: the groups of a 10 x 160 cycle handed to whatever takes decoded groups, the log and
    // the trend chart idle, so that what is measured is the judge and the boxes whose state changed.
    handlers::Measurement& measurement = tool.handlers().measurement;
    const auto judgeCycle = [&](std::uint16_t first) {
        std::vector<std::uint16_t> raw(Sensors);
        for (int k = 0; k < Sensors; ++k)
            raw[std::size_t(k)] = std::uint16_t(first + k);
        const qint64 before = now().cpuNs;
        for (int group = 1; group <= 10; ++group)
            emit measurement.groupDecoded(1, group, raw);
        const qint64 after = now().cpuNs;
        QCoreApplication::sendPostedEvents();
        return static_cast<double>(after - before) / 1e6;
    };
    // 20.00 .. 21.59 °C every cycle: after the first, which reads each sensor for the first time, no
    // sensor changes state. Interleaved with the changing cycles below, every other of these would
    // bring the sensors back from above the limit.
    judgeCycle(2000);
    std::vector<double> steadyCpu, changingCpu;
    for (int cycle = 0; cycle < 31; ++cycle)
        steadyCpu.push_back(judgeCycle(2000));
    // Every sensor between normal and above the high limit, one cycle each.
    for (int cycle = 0; cycle < 31; ++cycle)
        changingCpu.push_back(judgeCycle(cycle % 2 ? 2000 : 3100));
    const double cycleMs = 10 * median(totalCpu);
    std::printf("judging a 10 x 160 cycle, medians of %zu cycles, against 10 x %.3f ms decoding and painting (goal: under 2 %%):\n",
                steadyCpu.size(), median(totalCpu));
    std::printf("  no state changing:          %.3f ms = %.2f %%\n", median(steadyCpu), 100.0 * median(steadyCpu) / cycleMs);
    std::printf("  every sensor changing state: %.3f ms = %.2f %% (list, boxes, accessible names)\n", median(changingCpu),
                100.0 * median(changingCpu) / cycleMs);
    return 0;
}
