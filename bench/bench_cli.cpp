// Reading all 10 channels of 160 sensors at 19200 bit/s from qxsim over a pseudo-terminal.
//  1. The companion's client in this process: elapsed time against the wire time of every request
//     and answer plus the simulator's turnaround before each answer (goal: ratio at most 1.15).
//  2. The same registers read by the qxcli program and by mbpoll (one run per 80 registers, as
//     MODBUS allows at most 125 a request); qxcli must not be slower.
// Run: build/bench/bench_cli   (qxsim and qxcli are looked for beside the build's programs, or
// where QXTOOL_SIM says)

#include "BenchSupport.h"
#include "cli/ModuleClient.h"
#include "serial/Protocol.h"
#include "serial/SerialPortTransport.h"
#include "sim/SimProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Baud = 19200;
constexpr int Channels = 10;
constexpr int Sensors = 160;
constexpr int TurnaroundMs = 10;
constexpr int Runs = 3;

double WireMs(std::size_t bytes)
{
    return static_cast<double>(bytes) * 10.0 * 1000.0 / Baud;
}

// One read of every channel through the client; elapsed milliseconds, or -1 when a read failed.
double ReadAllInProcess(const QString& device)
{
    serial::SerialPortTransport line;
    QString error;
    if (!line.openDevice(device, {Baud}, &error)) {
        std::fprintf(stderr, "bench_cli: %s\n", qPrintable(error));
        return -1;
    }
    cli::ModuleClient client(line, {1000, 0, Baud});
    return readChannels(client, Channels, Sensors);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString simProgram = builtProgram(QStringLiteral("qxsim"));
    const QString cliProgram = builtProgram(QStringLiteral("qxcli"));
    const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));

    QTemporaryDir dir;
    QFile state(dir.filePath(QStringLiteral("state.txt")));
    if (!state.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "bench_cli: cannot write the simulator's state file\n");
        return 1;
    }
    state.write(QByteArray("turnaround ") + QByteArray::number(TurnaroundMs) + "\n");
    for (int c = 1; c <= Channels; ++c)
        state.write(QByteArray("channel ") + QByteArray::number(c) + " sensors 160\n");
    state.close();

    sim::SimProcess sim;
    const QString device = sim.start(simProgram, {"--baud", QString::number(Baud), "--state", state.fileName()});
    if (!device.startsWith(QLatin1Char('/'))) {
        std::fprintf(stderr, "bench_cli: qxsim (%s) did not start\n", qPrintable(simProgram));
        return 1;
    }

    const auto request = serial::MeasurementRequest(1, 3, 1, 1, Sensors);
    const double perChannel = WireMs(request.frame.size() + request.answer.length) + TurnaroundMs;
    const double ideal = Channels * perChannel;

    std::vector<double> inProcess, cliRuns, mbpollRuns;
    const std::vector<QStringList> cliCommand{
        {"-p", device, "-b", QString::number(Baud), "-f", "csv", "read", "--all", "-n", QString::number(Sensors)}};
    std::vector<QStringList> mbpollCommands;
    for (int c = 1; c <= Channels; ++c)
        for (int first = 1; first <= Sensors; first += 80)
            mbpollCommands.push_back({"-m", "rtu", "-b", QString::number(Baud), "-P", "none", "-a", "1", "-t", "4", "-0",
                                      "-1", "-r", QString::number(c * 256 + first), "-c", "80", device});
    for (int run = 0; run < Runs; ++run) {
        inProcess.push_back(ReadAllInProcess(device));
        cliRuns.push_back(runPrograms(cliProgram, cliCommand));
        if (!mbpoll.isEmpty())
            mbpollRuns.push_back(runPrograms(mbpoll, mbpollCommands));
    }
    if (std::ranges::any_of(inProcess, [](double v) { return v < 0; })
        || std::ranges::any_of(cliRuns, [](double v) { return v < 0; })) {
        std::fprintf(stderr, "bench_cli: a read failed\n");
        return 1;
    }

    const double ours = median(inProcess);
    std::printf("10 channels x 160 values at %d bit/s, turnaround %d ms, median of %d runs\n", Baud, TurnaroundMs, Runs);
    std::printf("wire time of all frames + turnaround: %8.1f ms   (a pseudo-terminal passes requests at once:\n"
                "                                                  only answers are paced, so a ratio may fall below 1)\n",
                ideal);
    std::printf("client in process:                    %8.1f ms   ratio %.3f (goal <= 1.15)\n", ours, ours / ideal);
    std::printf("qxcli read --all -n 160:              %8.1f ms   ratio %.3f (program start included)\n",
                median(cliRuns), median(cliRuns) / ideal);
    if (mbpollRuns.empty() || std::ranges::any_of(mbpollRuns, [](double v) { return v < 0; })) {
        std::printf("mbpoll: not available\n");
        return 0;
    }
    const double theirs = median(mbpollRuns);
    std::printf("mbpoll, 20 runs of 80 registers:      %8.1f ms   qxcli is %.2fx as fast (must be >= 1)\n", theirs,
                theirs / median(cliRuns));
    return 0;
}
