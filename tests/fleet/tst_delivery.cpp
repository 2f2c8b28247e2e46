// Readings through the spool, the outbox and the MQTT link to a mosquitto of the test's own, while
// the disk under the spool is full (faked at the spool's write seam): through an outage the oldest
// give way to the newest, and once the broker is back everything kept and everything new goes out.
// Every reading made is either published or counted as dropped.

#include "fleet/MqttLink.h"
#include "fleet/Outbox.h"
#include "fleet/Spool.h"
#include "support/MqttBroker.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <set>

using namespace fleet;

namespace {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(20);
    return done();
}

} // namespace

class TestDelivery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (const QString why = MqttBroker::Unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void fullDiskThroughAnOutage()
    {
        QTemporaryDir dir;
        MqttBroker broker;
        QVERIFY(broker.start());
        MqttSubscriber watch;
        QVERIFY(watch.start(broker.port(), "qx/test/1/1", "durable"));

        Spool spool(dir.filePath("spool"), 1'000'000);
        spool.limitDisk(2000);
        QString error;
        QVERIFY(spool.open(&error));
        BrokerSettings settings;
        settings.port = broker.port();
        settings.clientId = "qx-test";
        MqttLink link(settings, {"qx/test/status", "{\"state\":\"offline\"}", true});
        Outbox outbox(spool, [&](const Message& m) { return link.publish(m); });
        connect(&link, &MqttLink::connected, this, [&] { outbox.connected(); });
        connect(&link, &MqttLink::disconnected, this, [&] { outbox.disconnected(); });
        connect(&link, &MqttLink::acknowledged, this, [&](int id) { outbox.acknowledged(id); });
        link.open();
        QVERIFY(WaitUntil([&] { return link.isConnected(); }, 5000));

        int made = 0;
        auto post = [&](int count, int pauseMs) {
            for (int k = 0; k < count; ++k) {
                ++made;
                outbox.post({"qx/test/1/1", "{\"n\":" + QByteArray::number(made) + "}", false}, &error);
                QTest::qWait(pauseMs);
            }
        };
        post(20, 10);
        QVERIFY(WaitUntil([&] { return outbox.inFlight() == 0; }, 5000));
        watch.stop();
        broker.stop();
        QVERIFY(WaitUntil([&] { return !link.isConnected(); }, 5000));
        post(300, 0);
        QVERIFY(spool.dropped() > 0);
        QVERIFY(spool.count() > 0);

        QVERIFY(broker.start());
        QVERIFY(watch.start(broker.port(), "qx/test/1/1", "durable"));
        QVERIFY(WaitUntil([&] { return link.isConnected(); }, 40'000));
        post(50, 5);
        QVERIFY(WaitUntil([&] { return spool.isEmpty() && outbox.inFlight() == 0; }, 10'000));
        const QByteArray last = "qx/test/1/1 {\"n\":" + QByteArray::number(made) + "}";
        QVERIFY(watch.waitFor([&](const QStringList& lines) { return lines.contains(last); }, 10'000));

        const QStringList lines = watch.lines();
        const std::set<QString> published(lines.begin(), lines.end());
        QCOMPARE(qint64(published.size()) + spool.dropped(), qint64(made));
    }
};

QTEST_GUILESS_MAIN(TestDelivery)
#include "tst_delivery.moc"
