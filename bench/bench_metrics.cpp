// The fleet monitor's outlets at full scale, 10 modules x 10 channels x 160 sensors:
//  1. A scrape of the metrics endpoint (16,000 temperature series, as many states and sensors' serial
//     numbers, a tenth of them named and corrected) over HTTP, answered
//     by the monitor's own server in a thread of its own, as in the monitor's thread: the time until
//     the whole answer is in (goal: under 50 ms) and that thread's processor time per scrape, as a share
//     of one core at a 15 s scrape interval (goal: under 1 %).
//  2. Home Assistant discovery for the 10 modules: the messages (goal: 10) and their bytes with the
//     default `positions=` (none listed; goal: under 32 KB a module) and with `positions=all`, and the
//     time to make them.
// Run: build/bench/bench_metrics [scrapes]

#include "BenchSupport.h"
#include "fleet/Discovery.h"
#include "fleet/Metrics.h"
#include "fleet/MetricsServer.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <ctime>

namespace {

constexpr int Modules = 10;
constexpr int Channels = 10;
constexpr int Sensors = 160;
constexpr double ScrapeIntervalMs = 15'000;

fleet::FleetConfig Config()
{
    fleet::FleetConfig config;
    config.station = QStringLiteral("bench");
    for (int b = 0; b < 4; ++b)
        config.buses.push_back({QStringLiteral("bus%1").arg(b + 1), QStringLiteral("/dev/null"), 19200, 0, 1000, 0, {}});
    for (int m = 0; m < Modules; ++m)
        config.buses[std::size_t(m % 4)].modules.push_back({m + 1, Channels, Sensors});
    config.homeAssistant.discovery = true;
    return config;
}

// Every position's serial number known; every tenth sensor named in sensors.csv, with an offset.
fleet::PositionIdentity Identity(int address, int channel, int position)
{
    fleet::PositionIdentity identity;
    identity.serial = QStringLiteral("28 %1 %2 %3 00 00 00 5A").arg(address, 2, 16, QLatin1Char('0'))
                          .arg(channel, 2, 16, QLatin1Char('0')).arg(position, 2, 16, QLatin1Char('0')).toUpper().toLatin1();
    if (position % 10 == 0) {
        identity.alias = QStringLiteral("module %1 \"north\" wall %2 m").arg(address).arg(position);
        identity.offsetHundredths = -30;
    }
    return identity;
}

// The processor time of the calling thread.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Lives in the server's thread: the metrics, the server, and the processor time its scrapes took.
class ScrapedSide : public QObject {
public:
    explicit ScrapedSide(const fleet::FleetConfig& config)
        : m_metrics(config)
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (int m = 0; m < Modules; ++m) {
            m_metrics.take(fleet::ModuleCondition{m + 1, true, {}, {}, {}, {}});
            for (int c = 1; c <= Channels; ++c) {
                fleet::ChannelReading reading{QStringLiteral("2025-03-01T10:00:00.000+01:00"), now, m + 1, c, {}};
                for (int p = 0; p < Sensors; ++p) { // a fault word now and then, as on a real site
                    reading.raw.push_back(p % 37 == 36 ? 0xBAD2 : std::uint16_t(1500 + 7 * p + c));
                    reading.identities.push_back(Identity(m + 1, c, p + 1));
                }
                m_metrics.take(reading);
            }
        }
        for (int b = 1; b <= 4; ++b)
            m_metrics.take(fleet::RoundReport{QStringLiteral("bus%1").arg(b), 2.5, {25, 0, 0, 0, 0}});
    }
    void listen(quint16* port)
    {
        m_server = std::make_unique<fleet::MetricsServer>([this] {
            const double start = ThreadCpuMs();
            QByteArray text = m_metrics.exposition({true, 0, 0}, nullptr);
            m_renderMs.push_back(ThreadCpuMs() - start);
            return text;
        });
        for (quint16 candidate = 19603; candidate < 19703; ++candidate) {
            QString error;
            if (m_server->listen(QHostAddress::LocalHost, candidate, &error)) {
                *port = candidate;
                break;
            }
        }
        m_startCpuMs = ThreadCpuMs();
    }
    double cpuMsSinceListen() const { return ThreadCpuMs() - m_startCpuMs; }
    std::vector<double> m_renderMs;

private:
    fleet::FleetMetrics m_metrics;
    std::unique_ptr<fleet::MetricsServer> m_server;
    double m_startCpuMs = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int scrapes = argc > 1 ? std::max(5, QString(argv[1]).toInt()) : 30;
    const fleet::FleetConfig config = Config();

    QThread serverThread;
    auto* side = new ScrapedSide(config);
    side->moveToThread(&serverThread);
    serverThread.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(side, [&] { side->listen(&port); }, Qt::BlockingQueuedConnection);
    if (port == 0) {
        std::fprintf(stderr, "bench_metrics: no free port from 19603 on\n");
        return 1;
    }

    QNetworkAccessManager network;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/metrics").arg(port));
    std::vector<double> wallMs;
    qsizetype bytes = 0, lines = 0;
    for (int i = 0; i < scrapes + 1; ++i) {
        QElapsedTimer clock;
        clock.start();
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
        loop.exec();
        if (!reply->isFinished() || reply->error() != QNetworkReply::NoError) {
            std::fprintf(stderr, "bench_metrics: scrape failed: %s\n", qPrintable(reply->errorString()));
            return 1;
        }
        const QByteArray body = reply->readAll();
        if (i > 0) // the first warms up the connection
            wallMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        bytes = body.size();
        lines = body.count('\n');
        delete reply;
    }
    double serverCpuMs = 0;
    std::vector<double> renderMs;
    QMetaObject::invokeMethod(side, [&] {
        serverCpuMs = side->cpuMsSinceListen();
        renderMs = side->m_renderMs;
    }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(side, [side] { delete side; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();

    const double cpuPerScrape = serverCpuMs / (scrapes + 1);
    std::printf("scrape of %d modules x %d x %d: %lld lines, %.1f MB\n", Modules, Channels, Sensors,
                static_cast<long long>(lines), double(bytes) / 1e6);
    std::printf("  answered in %.1f ms (median of %d; slowest %.1f ms)          goal < 50 ms\n", median(wallMs),
                scrapes, *std::max_element(wallMs.begin(), wallMs.end()));
    std::printf("  server thread: %.1f ms of processor time a scrape (making the text %.1f ms),\n"
                "  %.3f %% of one core at a %.0f s interval                      goal < 1 %%\n",
                cpuPerScrape, median(renderMs), 100.0 * cpuPerScrape / ScrapeIntervalMs, ScrapeIntervalMs / 1000);

    QTemporaryDir dir;
    const auto discover = [&](const fleet::FleetConfig& settings, const char* what) {
        fleet::Discovery discovery(settings, true, dir.filePath(QStringLiteral("record-%1").arg(what)));
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = ThreadCpuMs();
        const std::vector<fleet::Message> messages = discovery.messages();
        const double discoveryCpuMs = ThreadCpuMs() - cpuStart;
        const double discoveryMs = double(clock.nsecsElapsed()) / 1e6;
        qsizetype discoveryBytes = 0;
        for (const fleet::Message& message : messages)
            discoveryBytes += message.payload.size();
        const double perModuleKb = double(discoveryBytes) / 1e3 / double(messages.size());
        std::printf("discovery of %d modules, %s: %zu messages (goal: %d), %.1f KB each, made in %.1f ms (processor: %.1f ms)\n",
                    Modules, what, messages.size(), Modules, perModuleKb, discoveryMs, discoveryCpuMs);
        return messages.size() == std::size_t(Modules) ? perModuleKb : -1.0;
    };
    const double listedKb = discover(config, "positions= (default)");
    fleet::FleetConfig every = config;
    every.homeAssistant.allPositions = true;
    const double everyKb = discover(every, "positions=all");
    std::printf("  with the default positions=: %.1f KB a module                 goal < 32 KB\n", listedKb);
    const bool discoveryOk = listedKb > 0 && listedKb < 32 && everyKb > 0;
    return wallMs.empty() || median(wallMs) >= 50 || !discoveryOk ? 1 : 0;
}
