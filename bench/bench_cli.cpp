// Reading all 10 channels of 160 sensors at 19200 bit/s from qxsim over a pseudo-terminal.
//  1. The companion's client in this process: elapsed time against the wire time of every request
//     and answer plus the simulator's turnaround before each answer (goal: ratio at most 1.15).
//  2. The same registers read by the qxcli program and by mbpoll (one run per 80 registers, as
//     MODBUS allows at most 125 a request); qxcli must not be slower.
//  3. A one-shot read of 40 values, as a cron job makes it: the processor time (user + system) and
//     peak memory of one qxcli run against one mbpoll run, under /usr/bin/time (goal: under 2 times
//     mbpoll's processor time).
// Run: build/bench/bench_cli   (qxsim and qxcli are looked for beside the build's programs, or
// where QXTOOL_SIM says)

#include "BenchSupport.h"
#include "serial/ModuleClient.h"
#include "serial/Protocol.h"
#include "serial/SerialPortTransport.h"
#include "support/SimProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <optional>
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
    serial::ModuleClient client(line, {1000, 0, Baud});
    return readChannels(client, Channels, Sensors);
}

struct ProcessCost {
    double cpuMs = 0;
    double peakMiB = 0;
};

// Processor time of the children this process has waited for, in milliseconds.
double ChildrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Medians over `runs` runs of the program: the processor time from the kernel's accounting of
// waited-for children, the peak memory from /usr/bin/time in a run of its own; nothing when a run
// failed.
std::optional<ProcessCost> measuredRuns(const QString& program, const QStringList& arguments, int runs)
{
    std::vector<double> cpu, peak;
    for (int run = 0; run < runs; ++run) {
        const double before = ChildrenCpuMs();
        if (runPrograms(program, {arguments}) < 0)
            return std::nullopt;
        cpu.push_back(ChildrenCpuMs() - before);
        QProcess timed;
        timed.setStandardOutputFile(QProcess::nullDevice());
        timed.start(QStringLiteral("/usr/bin/time"), QStringList{"-f", "%M", program} + arguments);
        if (!timed.waitForFinished(30'000) || timed.exitCode() != 0)
            return std::nullopt;
        peak.push_back(timed.readAllStandardError().trimmed().split('\n').last().toDouble() / 1024.0);
    }
    return ProcessCost{median(cpu), median(peak)};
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

    SimProcess sim;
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

    constexpr int OneShotRuns = 9;
    const auto cliCost = measuredRuns(cliProgram, {"-p", device, "-b", QString::number(Baud), "read", "-c", "1", "-n", "40"}, OneShotRuns);
    const auto mbpollCost = measuredRuns(mbpoll, {"-m", "rtu", "-b", QString::number(Baud), "-P", "none", "-a", "1", "-t", "4",
                                                  "-0", "-1", "-r", "257", "-c", "40", device},
                                         OneShotRuns);
    if (!cliCost || !mbpollCost) {
        std::printf("one-shot read: /usr/bin/time or a run failed\n");
        return 1;
    }
    std::printf("one-shot read of 40 values, median of %d runs:\n", OneShotRuns);
    std::printf("  qxcli:  %5.1f ms processor time, %5.1f MiB peak memory\n", cliCost->cpuMs, cliCost->peakMiB);
    std::printf("  mbpoll: %5.1f ms processor time, %5.1f MiB peak memory\n", mbpollCost->cpuMs, mbpollCost->peakMiB);
    std::printf("  qxcli/mbpoll processor time: %.2f (goal < 2)\n", cliCost->cpuMs / std::max(mbpollCost->cpuMs, 1.0));
    return 0;
}
