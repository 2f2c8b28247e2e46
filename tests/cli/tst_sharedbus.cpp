// One bus, two owners' worth of clients: the window reads a channel through `qxcli serve` while the
// fleet monitor polls another channel of the same module through it. Each gets its own answers.

#include "serial/PortTransport.h"
#include "support/GatewayBus.h"
#include "support/MqttBroker.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"
#include "support/TestWindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Channel 1 is the monitor's, channel 2 the window's: an answer that went to the wrong one shows.
constexpr char TwoChannels[] = "channel 1 sensors 4 from 20.00 step 1.00\nchannel 2 sensors 4 from 30.00 step 1.00\n";

QStringList GroupTexts(TestWindow& w, int group)
{
    QStringList texts;
    for (ui::GridItem* box : w->grid.FrameShow[std::size_t(group - 1)]->boxes())
        texts << box->text();
    return texts;
}

// The raw values of every reading of channel `channel` of module 1 that the subscriber saw.
QList<QList<int>> Readings(const QStringList& lines, int channel)
{
    const QString topic = QStringLiteral("qx/lab/1/%1 ").arg(channel);
    QList<QList<int>> found;
    for (const QString& line : lines) {
        if (!line.startsWith(topic))
            continue;
        QList<int> raw;
        for (const QJsonValue v : QJsonDocument::fromJson(line.mid(topic.size()).toUtf8()).object()["values"].toArray())
            raw << v.toObject()["raw"].toInt();
        found << raw;
    }
    return found;
}

} // namespace

class TestSharedBus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (const QString why = SimUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        if (const QString why = MqttBroker::Unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void theWindowReadsWhileTheMonitorPolls()
    {
        GatewayBus bus(TwoChannels);
        QVERIFY(bus.up());
        const QString endpoint = QStringLiteral("tcp://127.0.0.1:%1").arg(bus.rtuPort);

        MqttBroker broker;
        QVERIFY(broker.start());
        MqttSubscriber watch;
        QVERIFY(watch.start(broker.port(), "qx/lab/#", "watch"));
        QTemporaryDir dir;
        const QString config = WriteTestFile(
            dir, "fleet.ini",
            QStringLiteral("[broker]\nhost=127.0.0.1\nport=%1\n[station]\nname=lab\n[spool]\nfile=spool.dat\n"
                           "[bus1]\nport=%2\ninterval_ms=0\ntimeout_ms=500\nretries=0\n"
                           "m1/address=1\nm1/channels=1\nm1/sensors=4\n")
                .arg(broker.port())
                .arg(endpoint)
                .toUtf8());
        QProcess monitor;
        monitor.start(CliProgram(), {"monitor", "--config", config});
        QVERIFY(monitor.waitForStarted(5000));
        QVERIFY2(watch.waitFor([](const QStringList& lines) { return Readings(lines, 1).size() >= 3; }, 10'000),
                 qPrintable(monitor.readAllStandardError()));

        TestWindow w("7,9600\r\n", "1,2,4,1\r\n", {{"ports.map", "7,\"" + endpoint.toUtf8() + "\"\r\n"}},
                     [](const QString& appFolder) { return new serial::PortTransport(appFolder + "/ports.map"); });
        QVERIFY(w.comm()->PortOpen());
        w->txtChannel->setText("2");
        for (int read = 0; read < 10; ++read) {
            for (ui::GridItem* box : w->grid.FrameShow[1]->boxes())
                box->setText(QString());
            w->comDoOnce->click();
            QCOMPARE(GroupTexts(w, 2).mid(0, 4), QStringList({"30.00", "31.00", "32.00", "33.00"}));
        }
        QVERIFY(w.dialogs.messages.isEmpty());

        const qsizetype before = Readings(watch.lines(), 1).size();
        QVERIFY(watch.waitFor([&](const QStringList& lines) { return Readings(lines, 1).size() >= before + 3; }, 10'000));
        monitor.terminate();
        QVERIFY(monitor.waitForFinished(15'000));
        const QList<QList<int>> polled = Readings(watch.lines(), 1);
        for (const QList<int>& raw : polled)
            QCOMPARE(raw, QList<int>({2000, 2100, 2200, 2300}));
        QVERIFY(Readings(watch.lines(), 2).isEmpty());

        // The monitor asked all along: the window's requests were queued between its own.
        QString log;
        QCOMPARE(bus.stop(&log), 0);
        QVERIFY2(log.contains("timeouts 0, refused 0"), qPrintable(log));
    }
};

QTEST_MAIN(TestSharedBus)
#include "tst_sharedbus.moc"
