// The way readings reach the broker: in order, none lost across lost connections and restarts, and a
// spool that stays within its bound by dropping the oldest. The broker here is a recording stand-in
// that acknowledges when told to.

#include "fleet/Outbox.h"
#include "fleet/Spool.h"

#include <QTemporaryDir>
#include <QtTest>

#include <numeric>

using namespace fleet;

namespace {

Message Reading(int n)
{
    return {"qx/test/1/1", QByteArray("{\"n\":") + QByteArray::number(n) + "}", false};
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
};

QTEST_GUILESS_MAIN(TestOutbox)
#include "tst_outbox.moc"
