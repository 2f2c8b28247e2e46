// A 160-value channel read from qxsim at 19200 bit/s over a pseudo-terminal, through the window's
// serial control, request sequence and receive path: time from the request to the decoded values
// against the wire time of the request and the answer at that speed.
// Run: build/bench/bench_link   (qxsim from QXTOOL_SIM, else next to the tool;
// goal: ratio at most 1.1 plus the simulator's turnaround over the wire time)

#include "BenchSupport.h"
#include "handlers/AppState.h"
#include "handlers/RequestSequence.h"
#include "serial/PortTransport.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "window/ToolWindow.h"
#include "window/WindowHandlers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Baud = 19200;
constexpr int Values = 160;
constexpr int TurnaroundMs = 10;
constexpr int Runs = 15;

} // namespace

int main(int argc, char* argv[])
{
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);

    const QString simPath = builtProgram(QStringLiteral("qxsim"));
    QProcess sim;
    sim.start(simPath, {QStringLiteral("--baud"), QString::number(Baud), QStringLiteral("--turnaround"), QString::number(TurnaroundMs)});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "bench_link: cannot start %s\n", qPrintable(simPath));
        return 1;
    }
    while (!sim.canReadLine() && sim.waitForReadyRead(1000)) {
    }
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();

    QTemporaryDir dir;
    writeFile(dir.filePath("comm.set"), QByteArray::number(1) + "," + QByteArray::number(Baud) + "\r\n");
    writeFile(dir.filePath("ModSet.set"), "1,1,160,1\r\n");
    writeFile(dir.filePath("ports.map"), "1,\"" + device.toLocal8Bit() + "\"\r\n");
    ui::QtDialogs dialogs;
    window::ToolWindow tool(new serial::PortTransport(dir.filePath("ports.map")), dialogs, dir.path());
    tool.Load();
    ui::MainWindow& window = tool.view();
    if (!tool.comm()->PortOpen()) {
        std::fprintf(stderr, "bench_link: the tool could not open %s\n", qPrintable(device));
        return 1;
    }

    QEventLoop waiting;
    std::vector<int> decoded;
    tool.handlers().receive.setHandler(handlers::PendingKinds::Measurement, [&](const serial::Bytes& answer) {
        decoded.clear();
        for (std::size_t i = 3; i + 4 <= answer.size() && decoded.size() < Values; i += 2) // values, then the CRC
            decoded.push_back(std::int16_t(answer[i] << 8 | answer[i + 1]));
        waiting.quit();
        return handlers::ReplyOutcome::Done;
    });
    handlers::Command read;
    read.pendingKind = handlers::PendingKinds::Measurement;
    read.request = serial::MeasurementRequest(0x01, 0x03, 0x01, 0x01, std::uint8_t(Values));

    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &waiting, &QEventLoop::quit);
    std::vector<double> times;
    for (int run = 0; run <= Runs; ++run) {
        decoded.clear();
        giveUp.start(3000);
        QElapsedTimer clock;
        clock.start();
        handlers::SendRequest(tool.context(), read);
        waiting.exec();
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (decoded.size() != Values) {
            std::fprintf(stderr, "bench_link: read %d gave %zu values\n", run, decoded.size());
            return 1;
        }
        if (run > 0) // the first read warms up the line
            times.push_back(ms);
    }
    sim.terminate();
    sim.waitForFinished(3000);

    const int frameBytes = 8 + 2 * Values + 5;
    const double wireMs = frameBytes * 10 * 1000.0 / Baud;
    const double ratio = median(times) / wireMs;
    const double turnaroundShare = TurnaroundMs / wireMs;
    std::printf("channel of %d values at %d bit/s over %s\n", Values, Baud, qPrintable(device));
    std::printf("wire time of request and answer (%d bytes, 10 bits each): %.1f ms\n", frameBytes, wireMs);
    std::printf("request to decoded values: median %.1f ms, min %.1f ms, max %.1f ms (%d reads)\n", median(times),
                *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()), Runs);
    std::printf("ratio: %.3f; simulator turnaround %d ms = %.3f of the wire time (goal: ratio at most %.3f)\n", ratio,
                TurnaroundMs, turnaroundShare, 1.1 + turnaroundShare);
    return 0;
}
