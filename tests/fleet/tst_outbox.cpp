// The way readings reach the broker: in order, none lost across lost connections and restarts, and a
// spool that stays within its bound by dropping the oldest; damaged lines, a full disk and a removed
// file neither block nor silently lose readings. The broker here is a recording stand-in that
// acknowledges when told to; a small disk is faked at the spool's write seam.

#include "fleet/Outbox.h"
#include "fleet/Spool.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <numeric>
#include <set>

using namespace fleet;

namespace {

Message Reading(int n)
{
    return {"qx/test/1/1", QByteArray("{\"n\":") + QByteArray::number(n) + "}", false};
}

QByteArray Line(int n)
{
    const Message m = Reading(n);
    return m.topic + ' ' + m.payload + '\n';
}

QByteArray RandomBytes(qsizetype size)
{
    QRandomGenerator random(2760); // the same bytes in every run
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

std::set<int> Distinct(const std::vector<int>& numbers)
{
    return {numbers.begin(), numbers.end()};
}

int NumberOf(const QByteArray& payload)
{
    return payload.mid(5, payload.size() - 6).toInt();
}

struct FakeBroker {
    bool up = true;
    int nextId = 1;
    std::vector<std::pair<int, int>> unacknowledged; // message id, reading number
    std::vector<int> received;                       // every reading handed over, in order

    std::optional<int> publish(const Message& message)
    {
        if (!up)
            return std::nullopt;
        received.push_back(NumberOf(message.payload));
        unacknowledged.emplace_back(nextId, received.back());
        return nextId++;
    }
    // Acknowledges the first `count` outstanding messages.
    void acknowledge(Outbox& outbox, std::size_t count)
    {
        const auto taken = std::vector(unacknowledged.begin(), unacknowledged.begin() + std::ptrdiff_t(count));
        unacknowledged.erase(unacknowledged.begin(), unacknowledged.begin() + std::ptrdiff_t(count));
        for (const auto& [id, n] : taken)
            outbox.acknowledged(id);
    }
    void acknowledgeAll(Outbox& outbox) { acknowledge(outbox, unacknowledged.size()); }
    // The connection ends: nothing outstanding will be acknowledged any more.
    void drop(Outbox& outbox)
    {
        unacknowledged.clear();
        outbox.disconnected();
    }
};

// Every reading from 1 to `last` is there, and the first arrival of each comes in order.
void VerifyInOrder(const std::vector<int>& received, int last)
{
    std::vector<int> firsts;
    for (int n : received)
        if (std::ranges::find(firsts, n) == firsts.end())
            firsts.push_back(n);
    std::vector<int> expected(static_cast<std::size_t>(last));
    std::iota(expected.begin(), expected.end(), 1);
    QCOMPARE(firsts, expected);
}

std::vector<int> Drain(Spool& spool)
{
    std::vector<int> numbers;
    while (const auto entry = spool.next())
        numbers.push_back(NumberOf(entry->message.payload));
    return numbers;
}

} // namespace

class TestOutbox : public QObject {
    Q_OBJECT
private slots:
    // Straight out while connected; unacknowledged readings and those taken meanwhile wait in the
    // spool and go out first, in order, when the broker is back.
    void keepsOrderAcrossALostConnection()
    {
        QTemporaryDir dir;
        Spool spool(dir.filePath("spool"), 1'000'000);
        QString error;
        QVERIFY(spool.open(&error));
        FakeBroker broker;
        Outbox outbox(spool, [&](const Message& m) { return broker.publish(m); });
        int drained = 0;
        outbox.onDrained = [&] { ++drained; };

        outbox.connected();
        QVERIFY(outbox.post(Reading(1), &error));
        QVERIFY(outbox.post(Reading(2), &error));
        QVERIFY(spool.isEmpty()); // nothing touched the disk
        broker.acknowledge(outbox, 1);
        broker.up = false;
        broker.drop(outbox); // 2 was never acknowledged
        for (int n = 3; n <= 60; ++n)
            QVERIFY(outbox.post(Reading(n), &error));
        QCOMPARE(spool.count(), qint64(59));

        broker.up = true;
        outbox.connected();
        QCOMPARE(outbox.inFlight(), std::size_t(32)); // a window, not the whole spool
        broker.acknowledge(outbox, 10);
        broker.drop(outbox); // lost again while the spool is delivered
        outbox.connected();
        while (!broker.unacknowledged.empty())
            broker.acknowledgeAll(outbox);
        QVERIFY(spool.isEmpty());
        QCOMPARE(drained, 1);

        QVERIFY(outbox.post(Reading(61), &error));
        broker.acknowledgeAll(outbox);
        VerifyInOrder(broker.received, 61);
        QCOMPARE(broker.received.back(), 61);
    }

    // A message acknowledged before an earlier one leaves the spool only with it.
    void releasesInOrder()
    {
        QTemporaryDir dir;
        Spool spool(dir.filePath("spool"), 1'000'000);
        QString error;
        QVERIFY(spool.open(&error));
        FakeBroker broker;
        Outbox outbox(spool, [&](const Message& m) { return broker.publish(m); });
        for (int n = 1; n <= 3; ++n)
            QVERIFY(outbox.post(Reading(n), &error));
        outbox.connected();
        const auto ids = broker.unacknowledged;
        outbox.acknowledged(ids[2].first);
        outbox.acknowledged(ids[0].first);
        QCOMPARE(spool.count(), qint64(2));
        broker.drop(outbox);
        outbox.connected();
        QCOMPARE(broker.received, (std::vector<int>{1, 2, 3, 2, 3}));
    }

    // A full spool drops its oldest, counts them, and stays within its bound; a message dropped while
    // it was under way is released without harm.
    void dropsTheOldestWhenFull()
    {
        QTemporaryDir dir;
        const qint64 bound = 4000;
        Spool spool(dir.filePath("spool"), bound);
        QString error;
        QVERIFY(spool.open(&error));
        QVERIFY(spool.append(Reading(1), &error));
        const auto underWay = spool.next();
        QVERIFY(underWay);
        for (int n = 2; n <= 400; ++n) {
            QVERIFY2(spool.append(Reading(n), &error), qPrintable(error));
            QVERIFY(spool.fileBytes() <= bound);
        }
        QVERIFY(spool.dropped() > 0);
        spool.release(*underWay);
        QCOMPARE(spool.count() + spool.dropped(), qint64(400));

        spool.rewind();
        const std::vector<int> left = Drain(spool);
        QCOMPARE(qint64(left.size()), spool.count());
        QCOMPARE(left.front(), int(400 - spool.count() + 1));
        QCOMPARE(left.back(), 400);
        QVERIFY(std::ranges::is_sorted(left));
    }

    // What was not delivered is there for the next run, in order; a damaged line or a message cut off
    // by a crash is not.
    void survivesARestart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("spool");
        QString error;
        {
            Spool spool(path, 1'000'000);
            QVERIFY(spool.open(&error));
            for (int n = 1; n <= 5; ++n)
                QVERIFY(spool.append(Reading(n), &error));
            for (int k = 0; k < 3; ++k)
                spool.release(*spool.next());
            spool.next(); // 4 is under way when the monitor ends
            spool.close();
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("damaged\nqx/test/1/1 {\"n\":6"); // the power went while this was written
        file.close();

        Spool spool(path, 1'000'000);
        QVERIFY(spool.open(&error));
        QCOMPARE(spool.count(), qint64(2));
        QVERIFY(spool.append(Reading(7), &error));
        QCOMPARE(Drain(spool), (std::vector<int>{4, 5, 7}));
    }

    // A line the broker would refuse or that is no message is skipped and counted once, and the
    // readings on both sides of it go out; so do new ones.
    void skipsDamagedLines_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<bool>("alone"); // the whole file, without good lines around it
        QTest::newRow("NUL bytes") << QByteArrayLiteral("qx/test/1/1 {\"n\":\0\0}\n") << false;
        QTest::newRow("bad UTF-8 in the topic") << QByteArray("qx/t\xff\xfe/1/1 {\"n\":0}\n") << false;
        QTest::newRow("bad UTF-8 in the payload") << QByteArray("qx/test/1/1 {\"n\":\"\xc3\x28\"}\n") << false;
        QTest::newRow("# in the topic") << QByteArray("qx/#/1/1 {\"n\":0}\n") << false;
        QTest::newRow("+ in the topic") << QByteArray("qx/+/1/1 {\"n\":0}\n") << false;
        QTest::newRow("no payload") << QByteArray("qx/test/1/1\n") << false;
        QTest::newRow("not JSON") << QByteArray("qx/test/1/1 hello\n") << false;
        QTest::newRow("random bytes") << RandomBytes(300) + '\n' << false;
        QTest::newRow("a file of random bytes") << RandomBytes(20'000) << true;
    }
    void skipsDamagedLines()
    {
        QFETCH(QByteArray, damage);
        QFETCH(bool, alone);
        QTemporaryDir dir;
        const QString path = dir.filePath("spool");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(alone ? damage : Line(1) + Line(2) + damage + Line(3) + Line(4));
        file.close();
        const int kept = alone ? 0 : 4;

        Spool spool(path, 1'000'000);
        QString error;
        QVERIFY(spool.open(&error));
        QCOMPARE(spool.count(), qint64(kept));
        QVERIFY(spool.damaged() > 0);
        const qint64 damaged = spool.damaged();
        FakeBroker broker;
        Outbox outbox(spool, [&](const Message& m) { return broker.publish(m); });
        outbox.connected();
        QVERIFY(outbox.post(Reading(kept + 1), &error));
        while (!broker.unacknowledged.empty())
            broker.acknowledgeAll(outbox);
        VerifyInOrder(broker.received, kept + 1);
        QVERIFY(spool.isEmpty());
        QCOMPARE(spool.damaged(), damaged); // counted once, not at every pass
        QCOMPARE(spool.fileBytes(), qint64(0));
    }

    // What reading back would skip is refused when it is appended, so the spool never counts a
    // message as kept that it will not hand out (found by fuzzing: a count of 2 with nothing to send).
    void refusesWhatItWouldSkip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("spool");
        {
            Spool spool(path, 1'000'000);
            QString error;
            QVERIFY(spool.open(&error));
            QVERIFY(!spool.append({"qx/test/1/1", "xxx", false}, &error));
            QVERIFY(!error.isEmpty());
            QVERIFY(!spool.append({"qx/#/1/1", "{}", false}, &error));
            QVERIFY(spool.append(Reading(1), &error));
            QCOMPARE(spool.count(), qint64(1));
            spool.close();
        }
        Spool reopened(path, 1'000'000);
        QString error;
        QVERIFY(reopened.open(&error));
        QCOMPARE(reopened.count(), qint64(1));
        QCOMPARE(reopened.damaged(), qint64(0));
    }

    // A disk without room: the oldest give way to the newest, counted, and every new reading is kept;
    // once the broker is back the rest goes out. Whether the disk is smaller than the bound, or has
    // room for the bound but not for a copy of the file to rewrite it.
    void fullDiskDropsTheOldest_data()
    {
        QTest::addColumn<qint64>("bound");
        QTest::addColumn<qint64>("disk");
        QTest::newRow("disk smaller than the bound") << qint64(1'000'000) << qint64(4000);
        QTest::newRow("no room for a copy") << qint64(4000) << qint64(4600);
    }
    void fullDiskDropsTheOldest()
    {
        QFETCH(qint64, bound);
        QFETCH(qint64, disk);
        QTemporaryDir dir;
        Spool spool(dir.filePath("spool"), bound);
        spool.limitDisk(disk);
        QString error;
        QVERIFY(spool.open(&error));
        FakeBroker broker;
        broker.up = false;
        Outbox outbox(spool, [&](const Message& m) { return broker.publish(m); });
        for (int n = 1; n <= 400; ++n) {
            QVERIFY2(outbox.post(Reading(n), &error), qPrintable(error));
            QVERIFY(spool.fileBytes() <= std::min(bound, disk));
        }
        QVERIFY(spool.dropped() > 0);
        QCOMPARE(spool.count() + spool.dropped(), qint64(400));
        const qint64 dropped = spool.dropped();

        broker.up = true;
        outbox.connected();
        for (int n = 401; n <= 450; ++n) {
            QVERIFY(outbox.post(Reading(n), &error));
            broker.acknowledgeAll(outbox);
        }
        while (!broker.unacknowledged.empty())
            broker.acknowledgeAll(outbox);
        QVERIFY(spool.isEmpty());
        QCOMPARE(spool.dropped(), dropped);
        const std::set<int> received = Distinct(broker.received);
        QCOMPARE(qint64(received.size()) + dropped, qint64(450));
        QCOMPARE(*received.begin(), int(dropped + 1)); // the oldest were the ones dropped
    }

    // A disk that is full from the start, or fills while the spool is delivered: while the broker is
    // up every reading goes out; while it is away each is counted as dropped. Nothing else is lost.
    void fullDiskNeverStopsPublishing()
    {
        QTemporaryDir dir;
        Spool spool(dir.filePath("spool"), 1'000'000);
        QString error;
        QVERIFY(spool.open(&error));
        FakeBroker broker;
        broker.up = false;
        Outbox outbox(spool, [&](const Message& m) { return broker.publish(m); });
        for (int n = 1; n <= 10; ++n)
            QVERIFY(outbox.post(Reading(n), &error));
        spool.limitDisk(spool.fileBytes());

        broker.up = true;
        outbox.connected();
        for (int n = 11; n <= 30; ++n) {
            QVERIFY2(outbox.post(Reading(n), &error), qPrintable(error));
            broker.acknowledge(outbox, 1);
        }
        while (!broker.unacknowledged.empty())
            broker.acknowledgeAll(outbox);
        QCOMPARE(Distinct(broker.received).size(), std::size_t(30));
        QCOMPARE(spool.dropped(), qint64(0));

        spool.limitDisk(0);
        broker.up = false;
        broker.drop(outbox);
        for (int n = 31; n <= 35; ++n) {
            QVERIFY(!outbox.post(Reading(n), &error));
            QVERIFY2(error.endsWith("No space left on device"), qPrintable(error));
        }
        QCOMPARE(spool.dropped(), qint64(5));
        broker.up = true;
        outbox.connected();
        QVERIFY(outbox.post(Reading(36), &error));
        QCOMPARE(broker.received.back(), 36);
    }

    // The file removed under the running monitor is made again with what the spool still held.
    void remakesARemovedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("spool");
        QStringList notices;
        QString error;
        {
            Spool spool(path, 1'000'000);
            spool.onNotice = [&](const QString& notice) { notices << notice; };
            QVERIFY(spool.open(&error));
            for (int n = 1; n <= 5; ++n)
                QVERIFY(spool.append(Reading(n), &error));
            if (!QFile::remove(path))
                QSKIP("an open file cannot be removed here");
            for (int n = 6; n <= 8; ++n)
                QVERIFY(spool.append(Reading(n), &error));
            QVERIFY(QFile::exists(path));
            QCOMPARE(notices.size(), 1);
            QVERIFY2(notices.first().contains("was removed; made again with the 5 readings"), qPrintable(notices.first()));
            QVERIFY(QFile::remove(path)); // and once more just before the end
            spool.close();
            QCOMPARE(spool.count(), qint64(8));
        }
        Spool spool(path, 1'000'000);
        QVERIFY(spool.open(&error));
        QCOMPARE(Drain(spool), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    }

    // A spool that cannot be opened counts what it could not keep, and is tried again.
    void triesAnUnusableSpoolAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("spool");
        QVERIFY(QDir().mkdir(path));
        Spool spool(path, 1'000'000);
        QStringList notices;
        spool.onNotice = [&](const QString& notice) { notices << notice; };
        QString error;
        QVERIFY(!spool.open(&error));
        QVERIFY(!spool.problem().isEmpty());
        QVERIFY(!spool.append(Reading(1), &error));
        QCOMPARE(spool.dropped(), qint64(1));
        QVERIFY(QDir().rmdir(path));
        QVERIFY2(spool.append(Reading(2), &error), qPrintable(error));
        QVERIFY(spool.problem().isEmpty());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(Drain(spool), std::vector<int>{2});
    }
};

QTEST_GUILESS_MAIN(TestOutbox)
#include "tst_outbox.moc"
