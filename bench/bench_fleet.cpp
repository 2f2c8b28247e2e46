// The fleet monitor at full load: 10 modules x 10 channels x 160 sensors on 4 buses (3, 3, 2 and 2
// modules) at 19200 bit/s, each bus a qxsim on a pseudo-terminal, polled without a pause and published
// to a local mosquitto, watched with mosquitto_sub.
//  1. Each bus's poll period (from the readings' time stamps) against the wire time of its frames plus
//     the simulator's turnaround before each answer (goal: ratio at most 1.15).
//  2. The processor time of the monitor's main thread, which does all the publishing (payloads,
//     spool, MQTT) while the buses are polled in threads of their own (goal: under 2 % of one core).
//  3. The same monitor judging every reading against a limits file: the processor time judging adds
//     to the main thread, where it runs, per reading published, against the whole monitor's per
//     reading without it (goal: under 5 %). The whole monitor's own figures differ from run to run by
//     more than that (the polling threads), so they are printed beside it but are not the measure.
// Run: build/bench/bench_fleet [seconds]   (qxsim and qxcli beside the build's programs, or where
// QXTOOL_SIM says; mosquitto and mosquitto_sub from Debian)

#include "BenchSupport.h"
#include "serial/Protocol.h"
#include "support/MqttBroker.h"
#include "support/SimProcess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int Baud = 19200;
constexpr int Channels = 10;
constexpr int Sensors = 160;
constexpr int TurnaroundMs = 10;
const std::vector<int> ModulesPerBus{3, 3, 2, 2};

double WireMs(std::size_t bytes)
{
    return static_cast<double>(bytes) * 10.0 * 1000.0 / Baud;
}

// Nanoseconds a thread of a process has run, from /proc (Linux).
qint64 ThreadCpuNs(qint64 pid, qint64 tid)
{
    QFile file(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(tid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toLongLong();
}

qint64 ProcessCpuNs(qint64 pid)
{
    qint64 total = 0;
    for (const QString& tid : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        total += std::max<qint64>(0, ThreadCpuNs(pid, tid.toLongLong()));
    return total;
}

int Fail(const char* message)
{
    std::fprintf(stderr, "bench_fleet: %s\n", message);
    return 1;
}

// Some sensors of every module above their warning level, and overrides at every depth. Without a
// delay the alarms are raised in the first round, before the measurement: what is measured is the
// judging of every reading, not the one-off events.
constexpr char BenchLimits[] = "[defaults]\nhigh=29\nhigh_critical=35\nlow=0\nlow_critical=-10\nrise=5\nrise_window=1h\n"
                               "hysteresis=0.5\n[address.3]\nhigh=28\n[address.3.channel.2]\nhigh=27\n"
                               "[address.3.channel.2.position.5]\nlow=1\n";

struct Measured {
    qint64 mainNs = 0;
    qint64 allNs = 0;
    double wallNs = 0;
    QStringList lines;    // what mosquitto_sub received meanwhile
    qsizetype readings = 0;
};

bool IsReading(const QString& line)
{
    const QString topic = line.section(QLatin1Char(' '), 0, 0);
    bool number = false;
    topic.section(QLatin1Char('/'), -1).toInt(&number);
    return number;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(10, QString(argv[1]).toInt()) : 30;
    const QString simProgram = builtProgram(QStringLiteral("qxsim"));
    const QString cliProgram = builtProgram(QStringLiteral("qxcli"));
    if (const QString why = MqttBroker::Unavailable(); !why.isEmpty())
        return Fail(qPrintable(why));

    QTemporaryDir dir;
    MqttBroker broker;
    if (!broker.start())
        return Fail("mosquitto did not start");
    MqttSubscriber watch;
    if (!watch.start(broker.port(), QStringLiteral("qx/bench/+/+"), QStringLiteral("bench")))
        return Fail("mosquitto_sub did not start");

    QString config = QStringLiteral("[broker]\nport=%1\n[station]\nname=bench\n[spool]\nfile=spool.dat\n")
                         .arg(broker.port());
    std::vector<std::unique_ptr<SimProcess>> buses;
    std::vector<int> firstAddress;
    int address = 1;
    for (std::size_t b = 0; b < ModulesPerBus.size(); ++b) {
        QStringList arguments{"--baud", QString::number(Baud)};
        // The stored lists' reads have a benchmark of their own (bench_identity).
        config += QStringLiteral("[bus%1]\nbaud=%2\ninterval_ms=0\ntimeout_ms=1000\nretries=0\nserials_every_h=0\n")
                      .arg(b + 1).arg(Baud);
        firstAddress.push_back(address);
        for (int m = 0; m < ModulesPerBus[b]; ++m, ++address) {
            QFile state(dir.filePath(QStringLiteral("module%1.txt").arg(address)));
            if (!state.open(QIODevice::WriteOnly))
                return Fail("cannot write a state file");
            state.write(QStringLiteral("address %1\nturnaround %2\n").arg(address).arg(TurnaroundMs).toUtf8());
            for (int c = 1; c <= Channels; ++c)
                state.write(QStringLiteral("channel %1 sensors %2\n").arg(c).arg(Sensors).toUtf8());
            arguments << "--state" << state.fileName();
            config += QStringLiteral("m%1/address=%1\nm%1/channels=%2\nm%1/sensors=%3\n").arg(address).arg(Channels).arg(Sensors);
        }
        buses.push_back(std::make_unique<SimProcess>());
        const QString device = buses.back()->start(simProgram, arguments);
        if (!device.startsWith(QLatin1Char('/')))
            return Fail("qxsim did not start");
        config += QStringLiteral("port=%1\n").arg(device);
    }
    QFile limitsFile(dir.filePath(QStringLiteral("limits.ini")));
    if (!limitsFile.open(QIODevice::WriteOnly) || limitsFile.write(BenchLimits) < 0)
        return Fail("cannot write the limits");
    limitsFile.close();

    auto topic = [](int a) { return QStringLiteral("qx/bench/%1/1 ").arg(a); };
    // The monitor with the configuration plus `stationExtra`, measured from the end of the first round
    // of every bus.
    auto run = [&](const QString& stationExtra, Measured& measured) -> const char* {
        QFile configFile(dir.filePath(QStringLiteral("fleet.ini")));
        if (!configFile.open(QIODevice::WriteOnly))
            return "cannot write the configuration";
        configFile.write(QString(config).replace(QStringLiteral("[station]\n"), "[station]\n" + stationExtra).toUtf8());
        configFile.close();

        QProcess monitor;
        monitor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        monitor.start(cliProgram, {"monitor", "--config", configFile.fileName()});
        if (!monitor.waitForStarted(5000))
            return "qxcli monitor did not start";
        const qint64 pid = monitor.processId();
        const qsizetype earlier = watch.lines().size();
        auto seenOnce = [&](const QStringList& lines) {
            return std::ranges::all_of(firstAddress, [&](int a) {
                return std::ranges::count_if(lines.mid(earlier), [&](const QString& l) { return l.startsWith(topic(a)); }) >= 2;
            });
        };
        if (!watch.waitFor([&](const QStringList& lines) { return seenOnce(lines) || monitor.state() != QProcess::Running; },
                           60'000)
            || monitor.state() != QProcess::Running)
            return "no readings from every bus";
        const qsizetype first = watch.lines().size();
        const qint64 mainStart = ThreadCpuNs(pid, pid), allStart = ProcessCpuNs(pid);
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(seconds * 1000);
        measured.wallNs = double(wall.nsecsElapsed());
        measured.mainNs = ThreadCpuNs(pid, pid) - mainStart;
        measured.allNs = ProcessCpuNs(pid) - allStart;
        measured.lines = watch.lines().mid(first);
        measured.readings = std::ranges::count_if(measured.lines, IsReading);
        monitor.terminate();
        monitor.waitForFinished(15'000);
        return measured.readings > 0 ? nullptr : "nothing published";
    };
    Measured plain, judged;
    if (const char* failure = run({}, plain))
        return Fail(failure);
    if (const char* failure = run(QStringLiteral("limits=limits.ini\n"), judged))
        return Fail(failure);
    const QStringList& lines = plain.lines;

    const auto request = serial::MeasurementRequest(1, 3, 1, 1, Sensors);
    const double perChannel = WireMs(request.frame.size() + request.answer.length) + TurnaroundMs;
    std::printf("10 modules x %d channels x %d values on 4 buses at %d bit/s, turnaround %d ms, %d s measured\n",
                Channels, Sensors, Baud, TurnaroundMs, seconds);
    std::printf("(a pseudo-terminal passes requests at once: only answers are paced, so a ratio may fall below 1)\n");
    double worst = 0;
    for (std::size_t b = 0; b < ModulesPerBus.size(); ++b) {
        std::vector<double> periods;
        QDateTime previous;
        for (const QString& line : lines) {
            if (!line.startsWith(topic(firstAddress[b])))
                continue;
            const QJsonObject payload = QJsonDocument::fromJson(line.mid(topic(firstAddress[b]).size()).toUtf8()).object();
            const QDateTime time = QDateTime::fromString(payload["time"].toString(), Qt::ISODateWithMs);
            if (previous.isValid())
                periods.push_back(double(previous.msecsTo(time)));
            previous = time;
        }
        if (periods.empty())
            return Fail("a bus published nothing");
        const double ideal = ModulesPerBus[b] * Channels * perChannel;
        const double period = median(periods);
        worst = std::max(worst, period / ideal);
        std::printf("bus %zu, %d modules: poll period %7.1f ms (median of %zu), wire time %7.1f ms, ratio %.3f\n", b + 1,
                    ModulesPerBus[b], period, periods.size(), ideal, period / ideal);
    }
    std::printf("worst ratio %.3f (goal <= 1.15)\n", worst);
    std::printf("publishing (main thread): %5.2f %% of one core (goal < 2 %%)\n", 100.0 * double(plain.mainNs) / plain.wallNs);
    std::printf("whole monitor, polling included: %5.2f %% of one core\n", 100.0 * double(plain.allNs) / plain.wallNs);
    auto perReading = [](qint64 ns, const Measured& m) { return double(ns) / double(m.readings); };
    const double added = perReading(judged.mainNs, judged) - perReading(plain.mainNs, plain);
    std::printf("judging against limits.ini: main thread %5.2f %% of one core (%5.2f %% without), whole monitor %5.2f %%\n",
                100.0 * double(judged.mainNs) / judged.wallNs, 100.0 * double(plain.mainNs) / plain.wallNs,
                100.0 * double(judged.allNs) / judged.wallNs);
    std::printf("judging adds %.1f us to a reading of 160 values, %.2f %% of the whole monitor's %.0f us (goal < 5 %%)\n",
                added / 1e3, 100.0 * added / perReading(plain.allNs, plain), perReading(plain.allNs, plain) / 1e3);
    return 0;
}
