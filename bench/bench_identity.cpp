// Sensor identity: comparing 10 channels of 160 positions and redrawing the comparison's table
// (goal: under 50 ms); and the fleet monitor's reads of stored lists against a bus's poll period
// (goal: no more than one stored-list read per hour and channel), rounds of one module of 10 x 160
// from qxsim at 19200 bit/s, timed from round to round.
// Run: build/bench/bench_identity [rounds]

#include "BenchSupport.h"
#include "fleet/BusPoller.h"
#include "sensors/ComparisonTable.h"
#include "support/SimProcess.h"
#include "ui/SensorCompareWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdio>

namespace {

constexpr int Channels = 10;
constexpr int Positions = 160;

QString Serial(QRandomGenerator& random)
{
    QStringList bytes{QStringLiteral("28")};
    for (int b = 1; b < 8; ++b)
        bytes << QStringLiteral("%1").arg(random.bounded(256), 2, 16, QLatin1Char('0')).toUpper();
    return bytes.join(QLatin1Char(' '));
}

// Expected, stored and found lists with a few of every state in each channel.
struct ChannelLists {
    QStringList expected, stored, found;
};

std::vector<ChannelLists> MakeLists()
{
    QRandomGenerator random(26);
    std::vector<ChannelLists> lists(Channels);
    for (ChannelLists& c : lists) {
        for (int p = 0; p < Positions; ++p)
            c.expected << Serial(random);
        c.stored = c.expected;
        std::swap(c.stored[10], c.stored[11]);
        c.stored[20] = Serial(random);
        c.stored[30] = c.stored[31];
        c.found = c.stored;
        c.found[40].clear();
    }
    return lists;
}

void CompareAndRedraw(const std::vector<ChannelLists>& lists, sensors::ComparisonTable& table, ui::SensorCompareWindow& view)
{
    std::vector<sensors::ChannelComparison> comparisons;
    for (int c = 0; c < Channels; ++c) {
        const ChannelLists& l = lists[std::size_t(c)];
        comparisons.push_back({c + 1, sensors::CompareChannel(l.expected, l.stored, l.found)});
    }
    table.setComparisons(std::move(comparisons), {});
    view.lstCompare->viewport()->repaint();
}

void BenchComparison()
{
    const std::vector<ChannelLists> lists = MakeLists();
    sensors::ComparisonTable table;
    ui::SensorCompareWindow view(&table, sensors::ComparisonTable::StateRole);
    view.show();
    while (!view.windowHandle() || !view.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    CompareAndRedraw(lists, table, view);

    std::vector<double> compareMs, totalMs;
    for (int run = 0; run < 30; ++run) {
        QElapsedTimer clock;
        clock.start();
        for (int c = 0; c < Channels; ++c) {
            const ChannelLists& l = lists[std::size_t(c)];
            (void)sensors::CompareChannel(l.expected, l.stored, l.found);
        }
        compareMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        CompareAndRedraw(lists, table, view);
        totalMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("compare %d channels x %d positions: %.2f ms; compare, new table and redraw: %.2f ms "
                "(median of 30; goal: under 50 ms); %d rows\n",
                Channels, Positions, median(compareMs), median(totalMs), table.rowCount());
}

void BenchFleet(int rounds)
{
    QTemporaryDir dir;
    QFile state(dir.filePath("state.txt"));
    state.open(QIODevice::WriteOnly);
    for (int c = 1; c <= Channels; ++c)
        state.write(QStringLiteral("channel %1 sensors %2\n").arg(c).arg(Positions).toLatin1());
    state.close();
    SimProcess simulator;
    const QString device = simulator.start(builtProgram(QStringLiteral("qxsim")),
                                           {"--baud", "19200", "--turnaround", "5", "--state", state.fileName()});
    if (!device.startsWith(QLatin1String("/dev/"))) {
        std::fprintf(stderr, "bench_identity: qxsim did not start\n");
        return;
    }
    fleet::BusSettings bus;
    bus.name = QStringLiteral("bus1");
    bus.port = device;
    bus.baudRate = 19200;
    bus.intervalMs = 0;
    bus.retries = 0;
    bus.serialsEveryHours = 1;
    bus.modules = {{1, Channels, Positions}};
    fleet::BusPoller poller(bus, dir.path());
    poller.keepStoredListsIn(dir.filePath("spool.dat.serials"));
    std::vector<qint64> starts;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QObject::connect(&poller, &fleet::BusPoller::reading, &loop, [&](const fleet::ChannelReading& reading) {
        if (reading.channel != 1)
            return;
        starts.push_back(clock.nsecsElapsed());
        if (int(starts.size()) > rounds) {
            poller.stop();
            loop.quit();
        }
    });
    QMetaObject::invokeMethod(&poller, &fleet::BusPoller::start, Qt::QueuedConnection);
    loop.exec();

    // Wire time of a round: ten requests of 8 bytes and answers of 325; of a stored list: 8 and 1285.
    const double bitMs = 10.0 / 19.2;
    const double roundWireMs = Channels * (8 + 2 * Positions + 5) * bitMs;
    const double listWireMs = (8 + 8 * Positions + 5) * bitMs;
    std::vector<double> withList, without;
    for (std::size_t r = 1; r < starts.size(); ++r) {
        const double ms = double(starts[r] - starts[r - 1]) / 1e6;
        (r <= std::size_t(Channels) ? withList : without).push_back(ms);
        std::printf("round %2zu: %.0f ms%s\n", r, ms, r <= std::size_t(Channels) ? " (with one stored list)" : "");
    }
    if (without.empty())
        return;
    std::printf("poll period: %.0f ms without a stored list, %.0f ms with one (wire time %.0f and %.0f ms); "
                "stored lists read in the first %d rounds, then none until an hour after each: over an hour "
                "%.1f s more, %.2f s per channel (goal: at most one read, %.2f s on the wire)\n",
                median(without), median(withList), roundWireMs, roundWireMs + listWireMs, Channels,
                Channels * (median(withList) - median(without)) / 1000, (median(withList) - median(without)) / 1000,
                listWireMs / 1000);
}

} // namespace

int main(int argc, char* argv[])
{
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    BenchComparison();
    BenchFleet(argc > 1 ? std::max(Channels + 2, std::atoi(argv[1])) : Channels + 5);
    return 0;
}
