// When the monitor reads a channel's stored list, and what a changed list reports.

#include "fleet/BusPoller.h"
#include "fleet/StoredLists.h"
#include "sim/SimulatedModule.h"
#include "support/ScriptedTransport.h"
#include "support/TcpFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

using fleet::StoredListSchedule;

namespace {
constexpr qint64 Hour = 3600 * 1000;
const QString A = QStringLiteral("28 1C 7A 5B 06 00 00 75");
const QString B = QStringLiteral("28 5C EC 1E 0F 16 03 9A");
const QString Blank = QStringLiteral("00 00 00 00 00 00 00 00");
} // namespace

class TestStoredLists : public QObject {
    Q_OBJECT
private slots:
    // Due at the first answer, one at a time, again after the period and after a silence; never more
    // often than the period otherwise.
    void schedule()
    {
        StoredListSchedule schedule(2);
        QVERIFY(!schedule.nextDue(0));
        schedule.moduleAnswering(7, 2);
        QCOMPARE(schedule.nextDue(0), std::optional(StoredListSchedule::Channel{7, 1}));
        schedule.read({7, 1}, 0);
        QCOMPARE(schedule.nextDue(0), std::optional(StoredListSchedule::Channel{7, 2}));
        schedule.read({7, 2}, 10);
        QVERIFY(!schedule.nextDue(Hour));
        QVERIFY(!schedule.nextDue(2 * Hour - 1));
        QCOMPARE(schedule.nextDue(2 * Hour), std::optional(StoredListSchedule::Channel{7, 1}));
        schedule.read({7, 1}, 2 * Hour);
        QCOMPARE(schedule.nextDue(2 * Hour + 10), std::optional(StoredListSchedule::Channel{7, 2}));
        schedule.read({7, 2}, 2 * Hour + 10);
        // The module answers again after a silence: both channels at once, whatever the period.
        schedule.moduleAnswering(7, 2);
        QCOMPARE(schedule.nextDue(2 * Hour + 20), std::optional(StoredListSchedule::Channel{7, 1}));

        StoredListSchedule never(0);
        never.moduleAnswering(1, 1);
        QVERIFY(!never.nextDue(0));
        QVERIFY(!never.nextDue(1000 * Hour));
    }

    void changes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("spool.dat.serials");
        fleet::StoredLists lists(path);
        QVERIFY(lists.update(1, 3, {A, B, Blank}, "t0").empty()); // nothing known before
        QCOMPARE(lists.serials(1, 3), (QStringList{A, B, Blank}));

        // Position 2 replaced, position 3 fitted, position 1 removed: only the replacement counts.
        const auto changes = lists.update(1, 3, {Blank, A, B}, "t1");
        QCOMPARE(changes.size(), std::size_t(1));
        QCOMPARE(changes[0].position, 2);
        QCOMPARE(changes[0].oldSerial, B);
        QCOMPARE(changes[0].newSerial, A);
        QCOMPARE(changes[0].time, QString("t1"));

        // A later run starts from what was kept.
        fleet::StoredLists again(path);
        const auto afterRestart = again.update(1, 3, {Blank, B, B}, "t2");
        QCOMPARE(afterRestart.size(), std::size_t(1));
        QCOMPARE(afterRestart[0].oldSerial, A);
    }

    // A module that fell silent is not asked for its stored lists: each would only add a timeout to
    // the round. They are read once it answers again.
    void aSilentModuleIsNotAskedForItsList()
    {
        const auto module = TamperedModule(std::make_shared<sim::SimulatedModule>(), [](serial::Bytes&) {});
        bool answering = true;
        QStringList functions; // of the requests, in hexadecimal
        ScriptedServer server([&](QTcpSocket& client, const QByteArray& request) {
            functions << request.mid(1, 1).toHex();
            if (answering)
                client.write(module(request));
        });
        QTemporaryDir dir;
        fleet::BusSettings bus{"bus1", server.endpoint(), 9600, 50, 200, 0, 24, {{1, 3, 2}}};
        fleet::BusPoller poller(bus, dir.path());
        int rounds = 0;
        connect(&poller, &fleet::BusPoller::roundDone, this, [&rounds] { ++rounds; });
        poller.start(); // the first round: the module answers, and its three lists are due
        QCOMPARE(functions.join(' '), QString("03 03 03 22"));

        functions.clear();
        answering = false;
        QTRY_VERIFY_WITH_TIMEOUT(rounds >= 4, 5000);
        QVERIFY2(!functions.isEmpty() && functions.count("03") == functions.size(), qPrintable(functions.join(' ')));

        functions.clear();
        answering = true;
        QTRY_VERIFY_WITH_TIMEOUT(functions.contains("22"), 5000);
        poller.stop();
    }
};

QTEST_GUILESS_MAIN(TestStoredLists)
#include "tst_storedlists.moc"
