// qxcli monitor end to end: the program polls qxsim modules on pseudo-terminals and over TCP and
// publishes to a mosquitto broker of the test's own, watched with mosquitto_sub. Payloads, module states that change
// while the other modules go on, a broker outage that loses nothing, a refused login whose readings
// wait in the spool for the next run, the goodbye on SIGTERM, and a configuration with errors; a spool
// with damaged lines, one removed during an outage, and one that cannot be used at all; alarms and
// their events judged against a limits file, through an outage and across a restart.

#include "cli/ExitCodes.h"
#include "serial/Frame.h"
#include "sim/ModuleState.h"
#include "support/MonitorProcess.h"
#include "support/MqttBroker.h"
#include "support/SimProcess.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <map>

namespace {

// Long enough that a missing reading leaves a gap no scheduling delay can explain.
constexpr int IntervalMs = 500;

struct TestBus {
    QString port;
    QList<QList<int>> modules; // address, channels, sensors
};

// stationExtra: whole lines, so that the lines of the rest stay where the tests expect them.
QString WriteConfig(const QTemporaryDir& dir, int brokerPort, const QList<TestBus>& buses,
                    const QString& brokerExtra = {}, const QString& stationExtra = {})
{
    QString text = QStringLiteral("[broker]\nhost=127.0.0.1\nport=%1\n%2\n[station]\nname=lab\n%3"
                                  "[spool]\nfile=spool.dat\nmax_bytes=1000000\n")
                       .arg(brokerPort).arg(brokerExtra, stationExtra);
    for (qsizetype b = 0; b < buses.size(); ++b) {
        text += QStringLiteral("[bus%1]\nport=%2\nbaud=19200\ninterval_ms=%3\ntimeout_ms=100\nretries=0\n")
                    .arg(b + 1).arg(buses[b].port).arg(IntervalMs);
        for (const QList<int>& m : buses[b].modules)
            text += QStringLiteral("m%1/address=%1\nm%1/channels=%2\nm%1/sensors=%3\n").arg(m[0]).arg(m[1]).arg(m[2]);
    }
    return WriteFile(dir.filePath("fleet.ini"), text.toUtf8());
}

QString SimState(const QTemporaryDir& dir, int address, const QByteArray& channels)
{
    return WriteFile(dir.filePath(QStringLiteral("module%1.txt").arg(address)),
                     "address " + QByteArray::number(address) + "\n" + channels);
}

// qxsim with module 1 (by default channel 1, two sensors) on a pseudo-terminal: the device, or empty.
QString OneModuleBus(SimProcess& bus, const QTemporaryDir& dir, const QByteArray& channels = "channel 1 sensors 2\n")
{
    return bus.start(SimProgram(), {"--baud", "19200", "--state", SimState(dir, 1, channels)});
}

// The payloads published on `topic`, in the order they arrived.
QList<QJsonObject> Payloads(const QStringList& lines, const QString& topic)
{
    QList<QJsonObject> found;
    for (const QString& line : lines)
        if (line.startsWith(topic + QLatin1Char(' ')))
            found << QJsonDocument::fromJson(line.mid(topic.size() + 1).toUtf8()).object();
    return found;
}

auto LastState(const QString& topic, const QString& state)
{
    return [=](const QStringList& lines) {
        const auto payloads = Payloads(lines, topic);
        return !payloads.isEmpty() && payloads.last()["state"].toString() == state;
    };
}

auto CountAtLeast(const QString& topic, qsizetype count)
{
    return [=](const QStringList& lines) { return Payloads(lines, topic).size() >= count; };
}

QDateTime TimeOf(const QJsonObject& payload)
{
    return QDateTime::fromString(payload["time"].toString(), Qt::ISODateWithMs);
}

// Every reading of a channel arrived (none missing between the first and the last: rounds come every
// IntervalMs), and in the order taken; a reading sent again after a lost connection may come twice.
void VerifyComplete(const QList<QJsonObject>& payloads)
{
    QList<QDateTime> times;
    for (const QJsonObject& p : payloads)
        if (times.isEmpty() || TimeOf(p) != times.last())
            times << TimeOf(p);
    QVERIFY(times.size() > 2);
    for (qsizetype i = 1; i < times.size(); ++i) {
        const qint64 gap = times[i - 1].msecsTo(times[i]);
        QVERIFY2(gap > 0, qPrintable(QStringLiteral("reading %1 came out of order").arg(i)));
        QVERIFY2(gap < IntervalMs * 8 / 5, qPrintable(QStringLiteral("%1 ms without a reading before %2")
                                                       .arg(gap).arg(times[i].toString(Qt::ISODateWithMs))));
    }
}

// limits.ini in the test's folder, and the station's line that names it.
QString LimitsLine(const QTemporaryDir& dir, const QByteArray& limits)
{
    WriteFile(dir.filePath("limits.ini"), limits);
    return QStringLiteral("limits=limits.ini\n");
}

// A sensor's entry of an alarms list, or of an event, without its times.
QJsonObject Untimed(QJsonObject entry)
{
    entry.remove("time");
    entry.remove("since");
    return entry;
}

QList<QJsonObject> EventsTo(const QList<QJsonObject>& events, const QString& state)
{
    QList<QJsonObject> found;
    for (const QJsonObject& event : events)
        if (event["to"].toString() == state)
            found << event;
    return found;
}

} // namespace

class TestMonitor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (const QString why = MqttBroker::Unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY2(SimUnavailable().isEmpty(), qPrintable(SimUnavailable()));
        QVERIFY2(QFileInfo(CliProgram()).isExecutable(), "build the targets qxsim and qxcli first");
    }

    // Values and both fault words; a module that never answers, one that stops and comes back, a device
    // server that goes away: each changes its state while the other modules go on; SIGTERM says offline.
    void publishesReadingsAndStates()
    {
        QTemporaryDir dir;
        MqttBroker broker;
        QVERIFY(broker.start());
        MqttSubscriber watch;
        QVERIFY(watch.start(broker.port(), "qx/lab/#", "watch"));

        SimProcess busOne, busTwo;
        const std::string_view defaults = sim::DefaultStateText(); // address 1, with both fault words
        const QString one = busOne.start(
            SimProgram(), {"--baud", "19200", "--state",
                           WriteFile(dir.filePath("module1.txt"), QByteArray(defaults.data(), qsizetype(defaults.size()))),
                           "--state", SimState(dir, 2, "channel 1 sensors 2\n")});
        // Bus two is behind a serial device server.
        const QString two = busTwo.start(SimProgram(), {"--listen", "tcp://127.0.0.1:0", "--baud", "19200", "--state",
                                                        SimState(dir, 3, "channel 1 sensors 3\n")});
        QVERIFY(one.startsWith("/dev/") && two.startsWith("tcp://"));
        MonitorProcess monitor;
        QVERIFY(monitor.start(WriteConfig(dir, broker.port(),
                                          {{one, {{1, 9, 12}, {2, 1, 2}, {9, 1, 1}}}, {two, {{3, 1, 3}}}})));

        QVERIFY2(watch.waitFor(CountAtLeast("qx/lab/1/9", 1), 10'000), qPrintable(monitor.err()));
        QVERIFY(watch.waitFor(LastState("qx/lab/9/status", "not answering"), 5000));
        QVERIFY(watch.waitFor(LastState("qx/lab/3/status", "answering"), 5000));
        QStringList lines = watch.lines();
        QCOMPARE(Payloads(lines, "qx/lab/status").first()["state"].toString(), QString("online"));
        QCOMPARE(Payloads(lines, "qx/lab/9/status").last()["problem"].toString(), QString("no answer within 100 ms"));
        QCOMPARE(Payloads(lines, "qx/lab/9/status").last()["bus"].toString(), QString("bus1"));

        const QJsonObject second = Payloads(lines, "qx/lab/1/2").first();
        QCOMPARE(second["address"].toInt(), 1);
        QCOMPARE(second["channel"].toInt(), 2);
        QVERIFY(TimeOf(second).isValid());
        const QJsonArray values2 = second["values"].toArray();
        QCOMPARE(values2.size(), 12);
        QCOMPARE(values2[6].toObject(), (QJsonObject{{"position", 7}, {"raw", 0xB492}, {"value", QJsonValue::Null},
                                                     {"status", "not recognised"}}));
        const QJsonArray values3 = Payloads(lines, "qx/lab/1/3").first()["values"].toArray();
        QCOMPARE(values3[10].toObject(), (QJsonObject{{"position", 11}, {"raw", 2270}, {"value", 22.7}, {"status", "ok"}}));
        QCOMPARE(values3[11].toObject(), (QJsonObject{{"position", 12}, {"raw", 0xBAD2}, {"value", QJsonValue::Null},
                                                     {"status", "not wired"}}));
        QCOMPARE(Payloads(lines, "qx/lab/1/9").first()["values"].toArray()[2].toObject(),
                 (QJsonObject{{"position", 3}, {"raw", 65536 - 525}, {"value", -5.25}, {"status", "ok"}}));
        QCOMPARE(Payloads(lines, "qx/lab/2/1").first()["values"].toArray().size(), 2);

        // Module 3 stops answering; bus one goes on.
        ::kill(busTwo.process().processId(), SIGSTOP);
        QVERIFY(watch.waitFor(LastState("qx/lab/3/status", "not answering"), 5000));
        const qsizetype before = Payloads(watch.lines(), "qx/lab/2/1").size();
        QVERIFY(watch.waitFor(CountAtLeast("qx/lab/2/1", before + 3), 5000));
        ::kill(busTwo.process().processId(), SIGCONT);
        QVERIFY(watch.waitFor(LastState("qx/lab/3/status", "answering"), 5000));

        // Bus two's device server goes away altogether; bus one goes on.
        busTwo.stop();
        QVERIFY(watch.waitFor(LastState("qx/lab/3/status", "not answering"), 5000));
        QVERIFY2(Payloads(watch.lines(), "qx/lab/3/status").last()["problem"].toString().contains(two),
                 qPrintable(watch.lines().join('\n')));
        const qsizetype after = Payloads(watch.lines(), "qx/lab/2/1").size();
        QVERIFY(watch.waitFor(CountAtLeast("qx/lab/2/1", after + 3), 5000));

        QCOMPARE(monitor.terminate(), int(cli::Success));
        QVERIFY(watch.waitFor(LastState("qx/lab/status", "offline"), 5000));
        QVERIFY(monitor.err().contains("module 3 on bus2: not answering"));
        // Retained: whoever looks later learns the station is offline.
        MqttSubscriber later;
        QVERIFY(later.start(broker.port(), "qx/lab/status", "later"));
        QVERIFY(later.waitFor(LastState("qx/lab/status", "offline"), 5000));
        QVERIFY(Payloads(later.lines(), "qx/lab/status").last().contains("since"));
    }

    // The broker is away for a while: every reading of that time arrives afterwards, in order.
    void brokerOutageLosesNothing()
    {
        QTemporaryDir dir;
        MqttBroker broker;
        QVERIFY(broker.start());
        MqttSubscriber before, after;
        QVERIFY(before.start(broker.port(), "qx/lab/+/+", "durable"));

        SimProcess bus;
        const QString device = bus.start(SimProgram(), {"--baud", "19200", "--state", SimState(dir, 1, "channel 1 sensors 2\n"),
                                                        "--state", SimState(dir, 2, "channel 1 sensors 2\n")});
        QVERIFY(device.startsWith("/dev/"));
        MonitorProcess monitor;
        QVERIFY(monitor.start(WriteConfig(dir, broker.port(), {{device, {{1, 1, 2}, {2, 1, 2}}}})));
        QVERIFY2(before.waitFor(CountAtLeast("qx/lab/1/1", 5), 10'000), qPrintable(monitor.err()));

        before.stop();
        broker.stop();
        QVERIFY(monitor.waitForErr("readings wait in the spool", 5000));
        const QDateTime outage = QDateTime::currentDateTime();
        QTest::qWait(5000);
        QVERIFY(QFileInfo(dir.filePath("spool.dat")).size() > 0);

        QVERIFY(broker.start());
        QVERIFY(after.start(broker.port(), "qx/lab/+/+", "durable"));
        QVERIFY2(monitor.waitForErr("the spool is delivered", 40'000), qPrintable(monitor.err()));
        const QDateTime back = QDateTime::currentDateTime();
        QVERIFY(after.waitFor([&](const QStringList& lines) {
            const auto readings = Payloads(lines, "qx/lab/2/1");
            return !readings.isEmpty() && TimeOf(readings.last()) > back;
        }, 10'000));
        QCOMPARE(monitor.terminate(), int(cli::Success));

        const QStringList lines = before.lines() + after.lines();
        for (const QString topic : {"qx/lab/1/1", "qx/lab/2/1"}) {
            const QList<QJsonObject> readings = Payloads(lines, topic);
            VerifyComplete(readings);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(std::ranges::count_if(readings, [&](const QJsonObject& r) {
                        return TimeOf(r) > outage && TimeOf(r) < outage.addMSecs(4000);
                    }) > 5);
        }
    }

    // A refused login: the monitor says why and keeps its readings in the spool, across its own end,
    // until a later run with the right password delivers them first, in order.
    void spoolOutlivesARefusedLogin()
    {
        QTemporaryDir dir;
        MqttBroker broker;
        QVERIFY(broker.requirePassword("qx", "right"));
        QVERIFY(broker.start());
        SimProcess bus;
        const QString device = bus.start(SimProgram(), {"--baud", "19200", "--state", SimState(dir, 1, "channel 1 sensors 2\n")});
        QVERIFY(device.startsWith("/dev/"));
        const QList<TestBus> buses{{device, {{1, 1, 2}}}};

        MonitorProcess refused;
        QVERIFY(refused.start(WriteConfig(dir, broker.port(), buses, "user=qx\npassword=wrong")));
        QVERIFY2(refused.waitForErr("refused the connection", 10'000), qPrintable(refused.err()));
        QTest::qWait(1000);
        QCOMPARE(refused.terminate(), int(cli::Success));
        QVERIFY2(!refused.err().contains(" 0 readings kept"), qPrintable(refused.err()));

        MqttSubscriber watch;
        QVERIFY(watch.start(broker.port(), "qx/lab/1/1", "watch", {"-u", "qx", "-P", "right"}));
        WriteFile(dir.filePath("password"), "right\n");
        const QDateTime secondRun = QDateTime::currentDateTime();
        MonitorProcess accepted;
        QVERIFY(accepted.start(WriteConfig(dir, broker.port(), buses, "user=qx\npassword_file=password")));
        QVERIFY2(accepted.waitForErr("the spool is delivered", 10'000), qPrintable(accepted.err()));
        QVERIFY(watch.waitFor([&](const QStringList& lines) {
            const auto readings = Payloads(lines, "qx/lab/1/1");
            return !readings.isEmpty() && TimeOf(readings.last()) > secondRun.addMSecs(500);
        }, 10'000));
        QCOMPARE(accepted.terminate(), int(cli::Success));

        const QList<QJsonObject> readings = Payloads(watch.lines(), "qx/lab/1/1");
        QVERIFY(TimeOf(readings.first()) < secondRun); // the first run's, from the spool
        for (qsizetype i = 1; i < readings.size(); ++i)
            QVERIFY(TimeOf(readings[i - 1]) <= TimeOf(readings[i]));
    }

    // Damaged lines in the spool of an earlier run: skipped, said and counted in the status, and the
    // readings on both sides of them go out, then the live ones.
    void skipsDamagedSpoolLines()
    {
        QTemporaryDir dir;
        MqttBroker broker;
        QVERIFY(broker.start());
        MqttSubscriber watch;
        QVERIFY(watch.start(broker.port(), "qx/lab/#", "watch"));
        QByteArray spool;
        for (int second = 1; second <= 4; ++second) {
            spool += "qx/lab/1/1 {\"time\":\"2025-03-01T10:00:0" + QByteArray::number(second)
                     + ".000+01:00\",\"address\":1,\"channel\":1,\"values\":[]}\n";
            if (second == 2)
                spool += QByteArray("qx/lab/#/1 {\"values\":[]}\n") + QByteArrayLiteral("\0\xff\xfe junk\n");
        }
        WriteFile(dir.filePath("spool.dat"), spool);
        SimProcess bus;
        const QString device = OneModuleBus(bus, dir);
        QVERIFY(device.startsWith("/dev/"));
        const QDateTime start = QDateTime::currentDateTime();
        MonitorProcess monitor;
        QVERIFY(monitor.start(WriteConfig(dir, broker.port(), {{device, {{1, 1, 2}}}})));

        QVERIFY2(watch.waitFor([&](const QStringList& lines) {
            const auto readings = Payloads(lines, "qx/lab/1/1");
            return !readings.isEmpty() && TimeOf(readings.last()) > start;
        }, 10'000), qPrintable(monitor.err()));
        const QList<QJsonObject> readings = Payloads(watch.lines(), "qx/lab/1/1");
        QVERIFY(readings.size() >= 5);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(TimeOf(readings[i]).time().second(), i + 1);
        QVERIFY(monitor.err().contains("qxcli: 4 readings wait in the spool"));
        QVERIFY2(monitor.err().contains("holds damaged lines: 2 skipped so far"), qPrintable(monitor.err()));
        QCOMPARE(Payloads(watch.lines(), "qx/lab/status").last()["damaged"].toInt(), 2);
        QCOMPARE(monitor.terminate(), int(cli::Success));
    }

    // The spool removed during an outage is made again with what the monitor held, so what it says it
    // keeps at the end is in the file, and the next run delivers every reading of the outage.
    void remakesARemovedSpool()
    {
        QTemporaryDir dir;
        MqttBroker broker;
        QVERIFY(broker.start());
        MqttSubscriber before, after;
        QVERIFY(before.start(broker.port(), "qx/lab/1/1", "durable"));
        SimProcess bus;
        const QString device = OneModuleBus(bus, dir);
        QVERIFY(device.startsWith("/dev/"));
        const QString config = WriteConfig(dir, broker.port(), {{device, {{1, 1, 2}}}});
        MonitorProcess first;
        QVERIFY(first.start(config));
        QVERIFY2(before.waitFor(CountAtLeast("qx/lab/1/1", 3), 10'000), qPrintable(first.err()));

        before.stop();
        broker.stop();
        QVERIFY(first.waitForErr("readings wait in the spool", 5000));
        QTest::qWait(2000);
        QVERIFY(QFile::remove(dir.filePath("spool.dat")));
        QTest::qWait(2000);
        const QDateTime firstEnd = QDateTime::currentDateTime();
        QCOMPARE(first.terminate(), int(cli::Success));
        QVERIFY2(first.err().contains("was removed; made again with the"), qPrintable(first.err()));
        static const QRegularExpression keptLine("stopped; (\\d+) readings kept in the spool");
        const auto kept = keptLine.match(first.err());
        QVERIFY2(kept.hasMatch(), qPrintable(first.err()));
        QFile spool(dir.filePath("spool.dat"));
        QVERIFY(spool.open(QIODevice::ReadOnly));
        QCOMPARE(spool.readAll().count('\n'), kept.captured(1).toLongLong());
        QVERIFY(kept.captured(1).toInt() >= 6); // four seconds of readings every half second

        QVERIFY(broker.start());
        QVERIFY(after.start(broker.port(), "qx/lab/1/1", "durable"));
        MonitorProcess second;
        QVERIFY(second.start(config));
        QVERIFY2(second.waitForErr("the spool is delivered", 10'000), qPrintable(second.err()));
        const QDateTime back = QDateTime::currentDateTime();
        QVERIFY(after.waitFor([&](const QStringList& lines) {
            const auto readings = Payloads(lines, "qx/lab/1/1");
            return !readings.isEmpty() && TimeOf(readings.last()) > back;
        }, 10'000));
        QCOMPARE(second.terminate(), int(cli::Success));
        // Complete up to the end of the first run; the pause between the runs is no loss.
        QList<QJsonObject> firstRun;
        for (const QJsonObject& reading : Payloads(before.lines() + after.lines(), "qx/lab/1/1"))
            if (TimeOf(reading) < firstEnd)
                firstRun << reading;
        VerifyComplete(firstRun);
    }

    // A spool that cannot be opened (here a folder stands in its place) does not keep the monitor
    // from publishing; it says so, and what it cannot keep.
    void publishesLiveWithoutASpool()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("spool.dat"));
        MqttBroker broker;
        QVERIFY(broker.start());
        MqttSubscriber watch;
        QVERIFY(watch.start(broker.port(), "qx/lab/#", "watch"));
        SimProcess bus;
        const QString device = OneModuleBus(bus, dir);
        QVERIFY(device.startsWith("/dev/"));
        MonitorProcess monitor;
        QVERIFY(monitor.start(WriteConfig(dir, broker.port(), {{device, {{1, 1, 2}}}})));
        QVERIFY2(watch.waitFor(CountAtLeast("qx/lab/1/1", 3), 10'000), qPrintable(monitor.err()));
        QVERIFY2(monitor.err().contains("the spool cannot be used: " + dir.filePath("spool.dat")), qPrintable(monitor.err()));
        QVERIFY(Payloads(watch.lines(), "qx/lab/status").last()["spool"].toString().startsWith(dir.filePath("spool.dat")));
        QCOMPARE(monitor.terminate(), int(cli::Success));
        QVERIFY2(monitor.err().contains("stopped; the spool cannot be used, nothing is kept"), qPrintable(monitor.err()));
    }

    // Over a warning level, past a critical one, under a low level of the channel's own, a fault word
    // and a module that never answers: each an event once, and the modules' retained alarms.
    void publishesAlarmsAndEvents()
    {
        QTemporaryDir dir;
        MqttBroker broker;
        QVERIFY(broker.start());
        MqttSubscriber watch;
        QVERIFY(watch.start(broker.port(), "qx/lab/#", "watch"));
        SimProcess bus;
        const QString device = OneModuleBus(bus, dir, "channel 1 sensors 4 from 22.00\nchannel 2 sensors 4 from 11.00\n"
                                                      "value 2 1 5.00\nvalue 1 2 31.25\nvalue 1 3 35.50\nvalue 1 4 not-wired\n");
        QVERIFY(device.startsWith("/dev/"));
        const QString limits = LimitsLine(dir, "[defaults]\nhigh=30\nhigh_critical=35\n"
                                               "[address.1.channel.2]\nlow=10\n");
        MonitorProcess monitor;
        QVERIFY(monitor.start(WriteConfig(dir, broker.port(), {{device, {{1, 2, 4}, {9, 1, 1}}}}, {}, limits)));
        QVERIFY2(watch.waitFor(CountAtLeast("qx/lab/1/1", 4), 10'000), qPrintable(monitor.err()));
        QVERIFY(watch.waitFor(CountAtLeast("qx/lab/9/alarms", 1), 5000));
        QVERIFY2(monitor.err().contains("alarms judged against " + dir.filePath("limits.ini")), qPrintable(monitor.err()));

        // Whoever subscribes later gets the alarms as they stand.
        MqttSubscriber later;
        QVERIFY(later.start(broker.port(), "qx/lab/+/alarms", "later"));
        QVERIFY(later.waitFor(CountAtLeast("qx/lab/9/alarms", 1), 5000));
        QVERIFY(later.waitFor(CountAtLeast("qx/lab/1/alarms", 1), 5000));
        const QJsonObject moduleOne = Payloads(later.lines(), "qx/lab/1/alarms").last();
        QCOMPARE(moduleOne["address"].toInt(), 1);
        QVERIFY(TimeOf(moduleOne).isValid());
        const QJsonArray active = moduleOne["alarms"].toArray();
        QCOMPARE(active.size(), 4);
        const QList<QJsonObject> expected{
            {{"channel", 1}, {"position", 2}, {"state", "high"}, {"severity", "warning"}, {"value", 31.25}, {"limit", 30}},
            {{"channel", 1}, {"position", 3}, {"state", "high"}, {"severity", "critical"}, {"value", 35.5}, {"limit", 35}},
            {{"channel", 1}, {"position", 4}, {"state", "fault"}, {"severity", "warning"},
             {"value", QJsonValue::Null}, {"limit", QJsonValue::Null}},
            {{"channel", 2}, {"position", 1}, {"state", "low"}, {"severity", "warning"}, {"value", 5}, {"limit", 10}}};
        for (qsizetype i = 0; i < active.size(); ++i) {
            QVERIFY(QDateTime::fromString(active[i].toObject()["since"].toString(), Qt::ISODateWithMs).isValid());
            QCOMPARE(Untimed(active[i].toObject()), expected[i]);
        }
        const QJsonArray silent = Payloads(later.lines(), "qx/lab/9/alarms").last()["alarms"].toArray();
        QCOMPARE(silent.size(), 1);
        QCOMPARE(silent[0].toObject()["state"].toString(), QString("silent"));

        // One event per change, however many rounds have judged the same values since.
        const QList<QJsonObject> events = Payloads(watch.lines(), "qx/lab/1/events");
        QCOMPARE(events.size(), 4);
        QCOMPARE(Untimed(events[1]), (QJsonObject{{"address", 1}, {"channel", 1}, {"position", 3}, {"from", "normal"},
                                                  {"to", "high"}, {"severity", "critical"}, {"value", 35.5}, {"limit", 35}}));
        QVERIFY(TimeOf(events[1]).isValid());
        QCOMPARE(EventsTo(events, "fault").size(), 1);
        // Changed by the first reading of each channel, and not since.
        QCOMPARE(Payloads(watch.lines(), "qx/lab/1/alarms").size(), 2);
        QVERIFY(!Payloads(watch.lines(), "qx/lab/status").last().contains("alarms"));
        QCOMPARE(monitor.terminate(), int(cli::Success));
    }

    // The stored lists are read at start, one a round: a position whose serial number differs from the
    // one kept from the last run is published as a replacement, and readings carry the serial numbers.
    void publishesSensorReplacements()
    {
        QTemporaryDir dir;
        MqttBroker broker;
        QVERIFY(broker.start());
        MqttSubscriber watch;
        QVERIFY(watch.start(broker.port(), "qx/lab/#", "watch"));
        SimProcess bus;
        const QString device = OneModuleBus(bus, dir, "channel 1 sensors 3\nchannel 2 sensors 2\n");
        QVERIFY(device.startsWith("/dev/"));
        // The last run knew another sensor at channel 1, position 2.
        const QString kept = WriteFile(dir.filePath("spool.dat.serials"),
                                       "1,1,2,\"28 AA BB CC DD 00 00 01\"\r\n1,2,1,\"28 AA BB CC DD 00 00 02\"\r\n");
        // sensors.csv names the first sensor of channel 1.
        const sim::Rom first = sim::GeneratedRom(1, 0);
        const QByteArray firstText = QString::fromStdString(serial::SerialText(first)).toLatin1();
        WriteFile(dir.filePath("sensors.csv"), firstText + ",\"north \"\"wall\"\"\",-0.30\n");
        MonitorProcess monitor;
        QVERIFY(monitor.start(WriteConfig(dir, broker.port(), {{device, {{1, 2, 3}}}}, {}, "sensors=sensors.csv\n")));

        auto replaced = [](const QStringList& lines) {
            const QList<QJsonObject> events = Payloads(lines, "qx/lab/1/events");
            return std::ranges::count_if(events, [](const QJsonObject& e) { return e["event"] == "sensor replaced"; });
        };
        QVERIFY2(watch.waitFor([&](const QStringList& lines) { return replaced(lines) == 2; }, 10'000), qPrintable(monitor.err()));
        QVERIFY(watch.waitFor([](const QStringList& lines) {
            const auto readings = Payloads(lines, "qx/lab/1/2");
            return !readings.isEmpty() && readings.last()["values"].toArray().at(0).toObject().contains("serial");
        }, 5000));
        const QStringList lines = watch.lines();
        const QJsonObject reading = Payloads(lines, "qx/lab/1/1").last();
        const QString second = reading["values"].toArray().at(1)["serial"].toString();
        QVERIFY2(second.startsWith("28 ") && second != "28 AA BB CC DD 00 00 01", qPrintable(second));
        // The named sensor: its alias, and the corrected value beside the raw one (22.00 - 0.30).
        const QJsonObject named = reading["values"].toArray().at(0).toObject();
        QCOMPARE(named["serial"].toString(), QString::fromLatin1(firstText));
        QCOMPARE(named["alias"].toString(), QString("north \"wall\""));
        QCOMPARE(named["value"].toDouble(), 22.0);
        QCOMPARE(named["corrected"].toDouble(), 21.70);
        QVERIFY(!reading["values"].toArray().at(1).toObject().contains("alias"));
        const QJsonObject event = Payloads(lines, "qx/lab/1/events").first();
        QCOMPARE(Untimed(event), (QJsonObject{{"event", "sensor replaced"}, {"address", 1}, {"channel", 1}, {"position", 2},
                                              {"old", "28 AA BB CC DD 00 00 01"}, {"new", second}}));
        QVERIFY(TimeOf(event).isValid());
        QCOMPARE(Payloads(lines, "qx/lab/1/events").at(1)["channel"].toInt(), 2);
        QVERIFY(monitor.err().contains("module 1 channel 1 position 2: sensor replaced, 28 AA BB CC DD 00 00 01 by " + second));
        QCOMPARE(monitor.terminate(), int(cli::Success));

        // What was read is kept for the next run: a restart reports nothing new.
        QFile file(kept);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("1,1,2,\"" + second.toLatin1() + "\""));
    }

    // The module falls silent while the broker is away: those events arrive after it, and the retained
    // alarms are those of now, not those from before the outage; its answering again is news again.
    void eventsOfAnOutageArriveAfterIt()
    {
        QTemporaryDir dir;
        MqttBroker broker;
        QVERIFY(broker.start());
        MqttSubscriber before, after;
        QVERIFY(before.start(broker.port(), "qx/lab/1/events", "durable"));
        SimProcess bus;
        const QString device = OneModuleBus(bus, dir, "channel 1 sensors 2\nvalue 1 2 31.00\n");
        QVERIFY(device.startsWith("/dev/"));
        MonitorProcess monitor;
        QVERIFY(monitor.start(WriteConfig(dir, broker.port(), {{device, {{1, 1, 2}}}}, {},
                                          LimitsLine(dir, "[defaults]\nhigh=30\n"))));
        QVERIFY2(before.waitFor(CountAtLeast("qx/lab/1/events", 1), 10'000), qPrintable(monitor.err()));

        before.stop();
        broker.stop();
        QVERIFY(monitor.waitForErr("readings wait in the spool", 5000));
        const QDateTime outage = QDateTime::currentDateTime();
        ::kill(bus.process().processId(), SIGSTOP);
        QVERIFY(monitor.waitForErr("module 1 on bus1: not answering", 5000));

        const QDateTime back = QDateTime::currentDateTime();
        QVERIFY(broker.start());
        QVERIFY(after.start(broker.port(), "qx/lab/1/events", "durable"));
        QVERIFY2(after.waitFor([](const QStringList& lines) { return EventsTo(Payloads(lines, "qx/lab/1/events"), "silent").size() == 2; },
                               40'000),
                 qPrintable(monitor.err()));
        const QList<QJsonObject> silent = EventsTo(Payloads(after.lines(), "qx/lab/1/events"), "silent");
        QCOMPARE(silent[1]["from"].toString(), QString("high"));
        QCOMPARE(silent[1]["position"].toInt(), 2);
        QVERIFY(TimeOf(silent[0]) > outage && TimeOf(silent[0]) < back);

        MqttSubscriber now;
        QVERIFY(now.start(broker.port(), "qx/lab/1/alarms", "now"));
        QVERIFY(now.waitFor(CountAtLeast("qx/lab/1/alarms", 1), 5000));
        const QJsonArray active = Payloads(now.lines(), "qx/lab/1/alarms").last()["alarms"].toArray();
        QCOMPARE(active.size(), 2);
        QCOMPARE(active[1].toObject()["state"].toString(), QString("silent"));

        ::kill(bus.process().processId(), SIGCONT);
        QVERIFY(after.waitFor([](const QStringList& lines) { return !EventsTo(Payloads(lines, "qx/lab/1/events"), "high").isEmpty(); },
                              5000));
        QCOMPARE(EventsTo(Payloads(after.lines(), "qx/lab/1/events"), "high").first()["from"].toString(), QString("silent"));
        QCOMPARE(monitor.terminate(), int(cli::Success));
    }

    // The rate of rise looks back across a restart through the history beside the spool; a damaged
    // history is said and the monitor judges on without it.
    void riseRemembersAcrossARestart()
    {
        QTemporaryDir dir;
        MqttBroker broker;
        QVERIFY(broker.start());
        WriteFile(dir.filePath("spool.dat.history"), QByteArray("\x01\xff damaged"));
        const QString limits = LimitsLine(dir, "[defaults]\nrise=5\nrise_window=1h\n");
        const QList<QList<int>> modules{{1, 1, 1}};

        SimProcess cool;
        const QString first = OneModuleBus(cool, dir, "channel 1 sensors 1 from 20.00\n");
        QVERIFY(first.startsWith("/dev/"));
        MqttSubscriber watch;
        QVERIFY(watch.start(broker.port(), "qx/lab/1/+", "watch"));
        MonitorProcess firstRun;
        QVERIFY(firstRun.start(WriteConfig(dir, broker.port(), {{first, modules}}, {}, limits)));
        QVERIFY2(watch.waitFor(CountAtLeast("qx/lab/1/1", 2), 10'000), qPrintable(firstRun.err()));
        QCOMPARE(firstRun.terminate(), int(cli::Success));
        QVERIFY2(firstRun.err().contains("the alarm history " + dir.filePath("spool.dat.history") + " is damaged"),
                 qPrintable(firstRun.err()));
        QVERIFY(Payloads(watch.lines(), "qx/lab/1/alarms").last()["alarms"].toArray().isEmpty());
        cool.stop();

        SimProcess warm;
        const QString second = OneModuleBus(warm, dir, "channel 1 sensors 1 from 26.00\n");
        QVERIFY(second.startsWith("/dev/"));
        MonitorProcess secondRun;
        QVERIFY(secondRun.start(WriteConfig(dir, broker.port(), {{second, modules}}, {}, limits)));
        QVERIFY2(watch.waitFor([](const QStringList& lines) { return !EventsTo(Payloads(lines, "qx/lab/1/events"), "rising").isEmpty(); },
                               10'000),
                 qPrintable(secondRun.err() + watch.lines().join('\n')));
        QCOMPARE(EventsTo(Payloads(watch.lines(), "qx/lab/1/events"), "rising").first()["value"].toDouble(), 26.0);
        QVERIFY2(!secondRun.err().contains("alarm history"), qPrintable(secondRun.err()));
        QCOMPARE(secondRun.terminate(), int(cli::Success));
    }

    // A limits file with a mistake: --check names its line and fails; the monitor itself says it, and
    // runs on publishing readings without alarms, which its status says too.
    void runsOnWithoutAlarmsWhenTheLimitsHaveMistakes()
    {
        QTemporaryDir dir;
        MqttBroker broker;
        QVERIFY(broker.start());
        MqttSubscriber watch;
        QVERIFY(watch.start(broker.port(), "qx/lab/#", "watch"));
        SimProcess bus;
        const QString device = OneModuleBus(bus, dir);
        QVERIFY(device.startsWith("/dev/"));
        const QString config = WriteConfig(dir, broker.port(), {{device, {{1, 1, 2}}}}, {},
                                           LimitsLine(dir, "[defaults]\nhigh=30\nlow=warm\n"));
        const QString mistake = dir.filePath("limits.ini") + ": line 3: ";

        QProcess check;
        check.start(CliProgram(), {"monitor", "--config", config, "--check"});
        QVERIFY(check.waitForFinished(10'000));
        QCOMPARE(check.exitCode(), int(cli::BadFile));
        QVERIFY2(QString::fromUtf8(check.readAllStandardError()).startsWith("qxcli: " + mistake), qPrintable(mistake));

        MonitorProcess monitor;
        QVERIFY(monitor.start(config));
        QVERIFY2(watch.waitFor(CountAtLeast("qx/lab/1/1", 2), 10'000), qPrintable(monitor.err()));
        QVERIFY2(monitor.err().contains("qxcli: " + mistake), qPrintable(monitor.err()));
        QVERIFY(monitor.err().contains("running without alarms"));
        const QString status = Payloads(watch.lines(), "qx/lab/status").last()["alarms"].toString();
        QVERIFY2(status.startsWith(mistake) && status.endsWith("; no alarms are judged"), qPrintable(status));
        QVERIFY(Payloads(watch.lines(), "qx/lab/1/alarms").isEmpty());
        QCOMPARE(monitor.terminate(), int(cli::Success));
    }

    void refusesABadConfiguration()
    {
        QTemporaryDir dir;
        const QString config = WriteConfig(dir, 1883, {{"/dev/ttyUSB0", {{1, 11, 40}}}});
        QProcess check;
        check.start(CliProgram(), {"monitor", "--config", config, "--check"});
        QVERIFY(check.waitForFinished(10'000));
        QCOMPARE(check.exitCode(), int(cli::BadFile));
        QCOMPARE(QString::fromUtf8(check.readAllStandardError()),
                 QStringLiteral("qxcli: %1: line 17: m1/channels needs a whole number from 1 to 10, not '11'\n").arg(config));
    }
};

QTEST_GUILESS_MAIN(TestMonitor)
#include "tst_monitor.moc"
