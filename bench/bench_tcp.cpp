// The companion's sweep of 10 channels x 160 values from qxsim over TCP against the same sweep over a
// pseudo-terminal. The simulator does not pace its answers (4 Mbit/s, no turnaround), so what is
// left is the cost of the two paths themselves. Goal: TCP at most 10 % slower.
//  1. The companion's client in this process, many sweeps per run.
//  2. The qxcli program, one `read --all -n 160` per run (program start included).
// Run: build/bench/bench_tcp   (qxsim and qxcli are looked for beside the build's programs, or where
// QXTOOL_SIM says)

#include "BenchSupport.h"
#include "serial/ModuleClient.h"
#include "serial/NamedLine.h"
#include "serial/Protocol.h"
#include "support/SimProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int Channels = 10;
constexpr int Sensors = 160;
constexpr int UnpacedBaud = 4'000'000;
constexpr int SweepsPerRun = 20;
constexpr int Runs = 7;

// Milliseconds per sweep through the client, or -1 when a read failed.
double SweepInProcess(const QString& line)
{
    QString error;
    const auto transport = serial::OpenNamedLine(line, {{19200}, {}, 3000}, &error);
    if (!transport) {
        std::fprintf(stderr, "bench_tcp: %s: %s\n", qPrintable(line), qPrintable(error));
        return -1;
    }
    serial::ModuleClient client(*transport, {1000, 0, 19200});
    double total = 0;
    for (int sweep = 0; sweep < SweepsPerRun; ++sweep) {
        const double elapsed = readChannels(client, Channels, Sensors);
        if (elapsed < 0)
            return -1;
        total += elapsed;
    }
    return total / SweepsPerRun;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString simProgram = builtProgram(QStringLiteral("qxsim"));
    const QString cliProgram = builtProgram(QStringLiteral("qxcli"));
    const auto sweepWithProgram = [](const QString& line) {
        return QStringList{"-p", line, "-b", "19200", "-f", "csv", "read", "--all", "-n", QString::number(Sensors)};
    };

    QTemporaryDir dir;
    QFile state(dir.filePath(QStringLiteral("state.txt")));
    if (!state.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "bench_tcp: cannot write the simulator's state file\n");
        return 1;
    }
    state.write("turnaround 0\n");
    for (int c = 1; c <= Channels; ++c)
        state.write(QByteArray("channel ") + QByteArray::number(c) + " sensors 160\n");
    state.close();

    const QStringList unpaced{"--baud", QString::number(UnpacedBaud), "--state", state.fileName()};
    SimProcess ptySim;
    SimProcess tcpSim;
    const QString pty = ptySim.start(simProgram, unpaced);
    const QString tcp = tcpSim.start(simProgram, unpaced + QStringList{"--listen", "tcp://127.0.0.1:0"});
    if (!pty.startsWith(QLatin1Char('/')) || !tcp.startsWith(QLatin1String("tcp://"))) {
        std::fprintf(stderr, "bench_tcp: qxsim (%s) did not start\n", qPrintable(simProgram));
        return 1;
    }

    // Taken in turns, so that a busy moment of the machine falls on both paths alike.
    std::vector<double> ptyClient, tcpClient, ptyProgram, tcpProgram;
    for (int run = 0; run < Runs; ++run) {
        ptyClient.push_back(SweepInProcess(pty));
        tcpClient.push_back(SweepInProcess(tcp));
        ptyProgram.push_back(runPrograms(cliProgram, {sweepWithProgram(pty)}));
        tcpProgram.push_back(runPrograms(cliProgram, {sweepWithProgram(tcp)}));
    }
    for (const auto* runs : {&ptyClient, &tcpClient, &ptyProgram, &tcpProgram}) {
        if (std::ranges::any_of(*runs, [](double v) { return v < 0; })) {
            std::fprintf(stderr, "bench_tcp: a sweep failed\n");
            return 1;
        }
    }

    std::printf("10 channels x 160 values from qxsim, unpaced (%d bit/s, no turnaround), median of %d runs\n",
                UnpacedBaud, Runs);
    std::printf("                          pseudo-terminal        TCP   TCP/pty (goal <= 1.10)\n");
    std::printf("client, ms per sweep:     %15.2f %10.2f   %.3f\n", median(ptyClient), median(tcpClient),
                median(tcpClient) / median(ptyClient));
    std::printf("qxcli read --all -n 160:  %15.2f %10.2f   %.3f (program start included)\n", median(ptyProgram),
                median(tcpProgram), median(tcpProgram) / median(ptyProgram));
    return 0;
}
