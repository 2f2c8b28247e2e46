// qxcli serve between clients and qxsim's pseudo-terminal.
//  1. Added latency: one request at a time, its answer timed from the request's first byte out to the
//     answer's last byte in, straight on the line and through the gateway over the loopback. The
//     simulator does not pace its answers, so what is left is the cost of the two paths. Goal: the
//     gateway's median at most 1 ms more.
//  2. Fairness: 16 clients poll at once, each sending its next request as soon as its answer came,
//     on a paced line (19200 bit/s, 10 ms turnaround) where the bus is what they wait for, until 320
//     answers came. Goal: each gets the bus in turn (as many answers each, give or take one), no
//     request waiting for more than the 15 others ahead of it.
//  3. A greedy neighbour: one client polls 4 values alone, then beside a client asking for 40 values as
//     fast as it can (32 requests ahead of its answers). Goal: the poller's median wait beside it at
//     most one of the greedy client's exchanges longer than alone, that exchange's time on the line
//     (request and answer at 19200 bit/s, the module's turnaround, the silence after): the exchange
//     under way when it asks, never the greedy client's backlog.
// Run: build/bench/bench_gateway   (qxsim and qxcli are looked for beside the build's programs, or where
// QXTOOL_SIM says)

#include "BenchSupport.h"
#include "monitor/FrameSplitter.h"
#include "serial/NamedLine.h"
#include "serial/Protocol.h"
#include "support/SimProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

constexpr int UnpacedBaud = 4'000'000;
constexpr int ExchangesPerRun = 200;
constexpr int Runs = 5;
constexpr int Clients = 16;
constexpr int RoundsPerClient = 20;
constexpr int PacedBaud = 19200;
constexpr int PacedTurnaroundMs = 10;
constexpr int PollsBeside = 100;
constexpr int GreedyAhead = 32;

const serial::Request LatencyRequest = serial::MeasurementRequest(1, 3, 1, 1, 40);
const serial::Request PollRequest = serial::MeasurementRequest(1, 3, 1, 1, 4);

QByteArray ToBytes(const serial::Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// `qxcli serve` on the device; its RTU listener's port, or 0.
quint16 StartGateway(QProcess& gateway, const QString& device, int baud)
{
    gateway.setReadChannel(QProcess::StandardError);
    gateway.start(builtProgram(QStringLiteral("qxcli")), {"-p", device, "-b", QString::number(baud), "serve", "--listen",
                                                          "tcp://127.0.0.1:0", "--max-clients", QString::number(Clients)});
    static const QRegularExpression serving(QStringLiteral("clients on tcp://127.0.0.1:(\\d+)"));
    QString log;
    QDeadlineTimer deadline(10'000);
    while (!deadline.hasExpired() && gateway.waitForReadyRead(int(deadline.remainingTime()))) {
        log += QString::fromUtf8(gateway.readAllStandardError());
        if (const QRegularExpressionMatch m = serving.match(log); m.hasMatch())
            return quint16(m.captured(1).toUInt());
    }
    std::fprintf(stderr, "bench_gateway: the gateway did not start: %s\n", qPrintable(log));
    return 0;
}

// Microseconds from the request out to the whole answer in, one exchange after another with a pause
// between them; empty when an answer did not come.
std::vector<double> TimeExchanges(serial::SerialTransport& line, int count)
{
    std::vector<double> times;
    serial::Bytes received;
    QEventLoop loop;
    QObject::connect(&line, &serial::SerialTransport::bytesArrived, &loop, [&](const QByteArray& bytes) {
        received.insert(received.end(), bytes.begin(), bytes.end());
        if (serial::FindAnswer(LatencyRequest.answer, received).kind == serial::AnswerSearch::Kind::Answer)
            loop.quit();
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    QElapsedTimer clock;
    for (int k = 0; k < count; ++k) {
        received.clear();
        timeout.start(1000);
        clock.start();
        line.write(ToBytes(LatencyRequest.frame));
        if (loop.exec() != 0)
            return {};
        times.push_back(double(clock.nsecsElapsed()) / 1e3);
        QTimer::singleShot(2, &loop, &QEventLoop::quit); // more than the line's silence
        loop.exec();
    }
    return times;
}

struct Poller {
    std::unique_ptr<QTcpSocket> socket;
    QByteArray received;
    int answered = 0;
    quint64 servedBefore = 0; // answers to anybody when its request went out
    QElapsedTimer sent;
};

struct Fairness {
    int minAnswers = 0;
    int maxAnswers = 0;
    quint64 mostServedAhead = 0; // other clients' answers while one request waited
    double medianWaitMs = 0;
    double longestWaitMs = 0;
    bool complete = false;
};

Fairness PollAtOnce(quint16 port)
{
    std::vector<Poller> pollers(Clients);
    quint64 served = 0;
    std::vector<double> waits;
    Fairness result;
    QEventLoop loop;
    const auto send = [&](Poller& p) {
        p.received.clear();
        p.servedBefore = served;
        p.sent.start();
        p.socket->write(ToBytes(PollRequest.frame));
    };
    for (Poller& p : pollers) {
        p.socket = std::make_unique<QTcpSocket>();
        QObject::connect(p.socket.get(), &QTcpSocket::readyRead, &loop, [&] {
            p.received += p.socket->readAll();
            if (std::size_t(p.received.size()) < PollRequest.answer.length)
                return;
            waits.push_back(double(p.sent.nsecsElapsed()) / 1e6);
            result.mostServedAhead = std::max(result.mostServedAhead, served - p.servedBefore);
            ++served;
            ++p.answered;
            if (served == quint64(Clients * RoundsPerClient))
                loop.quit();
            else
                send(p);
        });
        p.socket->connectToHost(QHostAddress::LocalHost, port);
    }
    for (Poller& p : pollers)
        if (!p.socket->waitForConnected(3000))
            return result;
    // All at once: every first request is out before any answer is looked at.
    for (Poller& p : pollers)
        send(p);
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    loop.exec();
    result.complete = served == quint64(Clients * RoundsPerClient);
    const auto [fewest, most] = std::minmax_element(pollers.begin(), pollers.end(),
                                                    [](const Poller& a, const Poller& b) { return a.answered < b.answered; });
    result.minAnswers = fewest->answered;
    result.maxAnswers = most->answered;
    result.medianWaitMs = median(waits);
    result.longestWaitMs = *std::max_element(waits.begin(), waits.end());
    return result;
}

// Milliseconds of one exchange of `request` on the paced line: its bytes both ways, without and with
// the module's turnaround and the silence after it.
std::pair<double, double> ExchangeMs(const serial::Request& request)
{
    const double wire = double(request.frame.size() + request.answer.length) * 10'000.0 / PacedBaud;
    return {wire, wire + PacedTurnaroundMs + double(monitor::SilenceUs(PacedBaud)) / 1000.0};
}

struct Beside {
    double aloneMs = 0;
    double besideMs = 0;
    int greedyAnswers = 0;
    bool complete = false;
};

// The poller's median wait for `PollsBeside` answers, one request after the other; with `greedy`,
// beside a client that keeps `GreedyAhead` requests for 40 values sent ahead of its answers.
double PollBeside(quint16 port, bool greedy, int* greedyAnswers)
{
    QEventLoop loop;
    QTcpSocket poller, hog;
    std::vector<double> waits;
    QByteArray received;
    QElapsedTimer sent;
    const auto ask = [&] {
        received.clear();
        sent.start();
        poller.write(ToBytes(PollRequest.frame));
    };
    QObject::connect(&poller, &QTcpSocket::readyRead, &loop, [&] {
        received += poller.readAll();
        if (std::size_t(received.size()) < PollRequest.answer.length)
            return;
        waits.push_back(double(sent.nsecsElapsed()) / 1e6);
        if (waits.size() == PollsBeside)
            loop.quit();
        else
            ask();
    });
    qint64 hogBytes = 0;
    QObject::connect(&hog, &QTcpSocket::readyRead, &loop, [&] {
        const qint64 before = hogBytes / qint64(LatencyRequest.answer.length);
        hogBytes += hog.readAll().size();
        for (qint64 k = before; k < hogBytes / qint64(LatencyRequest.answer.length); ++k)
            hog.write(ToBytes(LatencyRequest.frame));
    });
    poller.connectToHost(QHostAddress::LocalHost, port);
    if (!poller.waitForConnected(3000))
        return -1;
    if (greedy) {
        hog.connectToHost(QHostAddress::LocalHost, port);
        if (!hog.waitForConnected(3000))
            return -1;
        for (int k = 0; k < GreedyAhead; ++k)
            hog.write(ToBytes(LatencyRequest.frame));
        QTimer::singleShot(200, &loop, &QEventLoop::quit); // the hog's backlog in place first
        loop.exec();
    }
    ask();
    QTimer::singleShot(60'000, &loop, [&] { loop.exit(1); });
    if (loop.exec() != 0)
        return -1;
    *greedyAnswers = int(hogBytes / qint64(LatencyRequest.answer.length));
    return median(waits);
}

Beside PollAloneAndBeside(quint16 port)
{
    Beside result;
    int none = 0;
    result.aloneMs = PollBeside(port, false, &none);
    result.besideMs = PollBeside(port, true, &result.greedyAnswers);
    result.complete = result.aloneMs > 0 && result.besideMs > 0;
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString simProgram = builtProgram(QStringLiteral("qxsim"));
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("state.txt")), "channel 1 sensors 40\n");
    const QStringList state{"--state", dir.filePath(QStringLiteral("state.txt"))};

    SimProcess straightSim, gatewaySim, pacedSim;
    const QString straight = straightSim.start(simProgram, state + QStringList{"--baud", QString::number(UnpacedBaud), "--turnaround", "0"});
    const QString behind = gatewaySim.start(simProgram, state + QStringList{"--baud", QString::number(UnpacedBaud), "--turnaround", "0"});
    const QString paced = pacedSim.start(simProgram, state + QStringList{"--baud", QString::number(PacedBaud), "--turnaround",
                                                                         QString::number(PacedTurnaroundMs)});
    if (!straight.startsWith(QLatin1Char('/')) || !behind.startsWith(QLatin1Char('/')) || !paced.startsWith(QLatin1Char('/'))) {
        std::fprintf(stderr, "bench_gateway: qxsim (%s) did not start\n", qPrintable(simProgram));
        return 1;
    }
    QProcess gateway, pacedGateway;
    const quint16 port = StartGateway(gateway, behind, 19200);
    const quint16 pacedPort = StartGateway(pacedGateway, paced, PacedBaud);
    if (port == 0 || pacedPort == 0)
        return 1;

    QString error;
    const auto direct = serial::OpenNamedLine(straight, {{19200}, {}, 3000}, &error);
    const auto through = serial::OpenNamedLine(QStringLiteral("tcp://127.0.0.1:%1").arg(port), {{19200}, {}, 3000}, &error);
    if (!direct || !through) {
        std::fprintf(stderr, "bench_gateway: %s\n", qPrintable(error));
        return 1;
    }
    // Taken in turns, so that a busy moment of the machine falls on both paths alike.
    std::vector<double> directTimes, throughTimes;
    for (int run = 0; run < Runs; ++run) {
        const std::vector<double> d = TimeExchanges(*direct, ExchangesPerRun);
        const std::vector<double> t = TimeExchanges(*through, ExchangesPerRun);
        if (d.empty() || t.empty()) {
            std::fprintf(stderr, "bench_gateway: an answer did not come\n");
            return 1;
        }
        directTimes.insert(directTimes.end(), d.begin(), d.end());
        throughTimes.insert(throughTimes.end(), t.begin(), t.end());
    }
    const Fairness fair = PollAtOnce(pacedPort);
    if (!fair.complete) {
        std::fprintf(stderr, "bench_gateway: the polling clients did not all finish\n");
        return 1;
    }
    const Beside beside = PollAloneAndBeside(pacedPort);
    if (!beside.complete) {
        std::fprintf(stderr, "bench_gateway: the poller beside the greedy client did not finish\n");
        return 1;
    }

    std::printf("one request for 40 values at a time, qxsim unpaced (%d bit/s, no turnaround), %d exchanges\n",
                UnpacedBaud, Runs * ExchangesPerRun);
    std::printf("                       straight   through the gateway   added (goal < 1000 us)\n");
    std::printf("median, us:         %11.0f %21.0f %8.0f\n", median(directTimes), median(throughTimes),
                median(throughTimes) - median(directTimes));
    std::printf("%d clients polling 4 values at once, qxsim at 19200 bit/s, %d answers in all\n", Clients,
                Clients * RoundsPerClient);
    std::printf("answers per client: %d to %d; most answers to others while one request waited: %llu (goal <= %d)\n",
                fair.minAnswers, fair.maxAnswers, static_cast<unsigned long long>(fair.mostServedAhead), Clients - 1);
    std::printf("wait for an answer, ms: median %.1f, longest %.1f\n", fair.medianWaitMs, fair.longestWaitMs);
    const auto [greedyWireMs, greedyLineMs] = ExchangeMs(LatencyRequest);
    std::printf("one client polling 4 values, %d answers, beside one asking for 40 values %d ahead of its answers\n",
                PollsBeside, GreedyAhead);
    std::printf("median wait, ms: alone %.1f, beside it %.1f, added %.1f (goal <= %.1f, one of its exchanges on the "
                "line; its wire time %.1f); the greedy client's answers meanwhile: %d\n",
                beside.aloneMs, beside.besideMs, beside.besideMs - beside.aloneMs, greedyLineMs, greedyWireMs,
                beside.greedyAnswers);
    for (QProcess* g : {&gateway, &pacedGateway}) {
        g->terminate();
        g->waitForFinished(5000);
    }
    return 0;
}
