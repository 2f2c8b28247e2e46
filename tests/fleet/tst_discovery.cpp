// Home Assistant's MQTT discovery end to end: qxcli monitor polls qxsim modules and publishes to a
// mosquitto of the test's own; the discovery messages are read back with mosquitto_sub and checked
// field by field, their templates rendered by Jinja (as Home Assistant renders them) against the
// real reading, alarms and status messages. Published again when Home Assistant comes online, the
// same across a restart, cleared for a module taken out of the configuration and when discovery is
// turned off, and a position's sensor removed when it leaves the list.

#include "cli/ExitCodes.h"
#include "serial/Protocol.h"
#include "sim/ModuleState.h"
#include "support/MonitorProcess.h"
#include "support/MqttBroker.h"
#include "support/SimProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <set>

namespace {

const QString Config1 = QStringLiteral("homeassistant/device/lab_1/config");
const QString Config2 = QStringLiteral("homeassistant/device/lab_2/config");

QString WriteConfig(const QTemporaryDir& dir, int brokerPort, const QString& port, bool withModule2, bool discovery = true,
                    const QString& stationFiles = QStringLiteral("limits=limits.ini\n"),
                    const QString& positions = QStringLiteral("all 1:1:3"))
{
    QString text = QStringLiteral("[broker]\nport=%1\n[station]\nname=lab\n%3[spool]\nfile=spool.dat\n"
                                  "[bus1]\nport=%2\nbaud=19200\ninterval_ms=300\ntimeout_ms=100\nretries=0\n"
                                  "m1/address=1\nm1/channels=2\nm1/sensors=3\n")
                       .arg(brokerPort).arg(port, stationFiles);
    if (withModule2)
        text += "m2/address=2\nm2/channels=1\nm2/sensors=2\n";
    text += QStringLiteral("[homeassistant]\ndiscovery=%1\npositions=%2\n").arg(discovery ? "true" : "false", positions);
    WriteFile(dir.filePath("limits.ini"), "[defaults]\nhigh=25\n");
    return WriteFile(dir.filePath("fleet.ini"), text.toUtf8());
}

// The latest payload on each topic, from mosquitto_sub's "topic payload" lines.
std::map<QString, QByteArray> Latest(const QStringList& lines)
{
    std::map<QString, QByteArray> latest;
    for (const QString& line : lines)
        latest[line.section(' ', 0, 0)] = line.section(' ', 1).toUtf8();
    return latest;
}

qsizetype Count(const QStringList& lines, const QString& topic)
{
    return std::count_if(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(topic + ' '); });
}

// A Python with Jinja, which Home Assistant's templates are written in; empty when there is none.
QString JinjaPython()
{
    for (const QString& name : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty() && QProcess::execute(program, {"-c", "import jinja2"}) == 0)
            return program;
    }
    return {};
}

// Each {template, payload} rendered as Home Assistant does: the payload's JSON as value_json, in
// Jinja's sandbox.
QStringList Render(const QString& python, const QJsonArray& jobs)
{
    QProcess process;
    process.start(python, {"-c", "import json, sys\n"
                                 "from jinja2.sandbox import ImmutableSandboxedEnvironment\n"
                                 "env = ImmutableSandboxedEnvironment()\n"
                                 "print(json.dumps([env.from_string(t).render(value_json=json.loads(p))"
                                 " for t, p in json.load(sys.stdin)]))\n"});
    process.write(QJsonDocument(jobs).toJson());
    process.closeWriteChannel();
    if (!process.waitForFinished(20'000) || process.exitCode() != 0)
        return {QString::fromUtf8(process.readAllStandardError())};
    QStringList results;
    for (const QJsonValue& result : QJsonDocument::fromJson(process.readAllStandardOutput()).array())
        results << result.toString();
    return results;
}

} // namespace

class TestDiscovery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (const QString why = MqttBroker::Unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY2(SimUnavailable().isEmpty(), qPrintable(SimUnavailable()));
        QVERIFY2(QFileInfo(CliProgram()).isExecutable(), "build the targets qxsim and qxcli first");
    }

    void discoversModules()
    {
        QTemporaryDir dir;
        MqttBroker broker;
        QVERIFY(broker.start());
        MqttSubscriber watch;
        QVERIFY(watch.start(broker.port(), "homeassistant/#", "watch", {"-t", "qx/lab/#"}));
        SimProcess bus;
        const QString device = bus.start(
            SimProgram(), {"--baud", "19200", "--state",
                           WriteFile(dir.filePath("m1.txt"), "address 1\nchannel 1 sensors 3 from 21.00 step 1.5\n"
                                                             "channel 2 sensors 3 from 24.50 step 0.75\nvalue 2 2 not-recognised\n"),
                           "--state", WriteFile(dir.filePath("m2.txt"), "address 2\nchannel 1 sensors 2 from 10.00\n")});
        QVERIFY(device.startsWith("/dev/"));
        auto monitor = std::make_unique<MonitorProcess>();
        QVERIFY(monitor->start(WriteConfig(dir, broker.port(), device, true)));
        QVERIFY2(watch.waitFor([](const QStringList& lines) {
            const auto latest = Latest(lines);
            return latest.contains(Config1) && latest.contains(Config2) && latest.contains("qx/lab/1/2")
                && latest.contains("qx/lab/1/status") && latest.contains("qx/lab/1/alarms")
                && latest.at("qx/lab/1/alarms").contains("\"channel\":2");
        }, 10'000), qPrintable(monitor->err()));
        // One message per module, however many sensors.
        QCOMPARE(Count(watch.lines(), Config1), 1);
        QCOMPARE(watch.lines().filter(QRegularExpression("^homeassistant/")).size(), 2);
        const std::map<QString, QByteArray> latest = Latest(watch.lines());
        const QByteArray first = latest.at(Config1);
        const QJsonObject config = QJsonDocument::fromJson(first).object();

        QCOMPARE(config["device"]["identifiers"].toArray(), QJsonArray{"qx_lab_1"});
        QCOMPARE(config["device"]["name"].toString(), QString("lab module 1"));
        QCOMPARE(config["origin"]["name"].toString(), QString("qxcli monitor"));
        QVERIFY(!config["origin"]["sw_version"].toString().isEmpty());
        QCOMPARE(config["availability_mode"].toString(), QString("all"));
        const QJsonArray availability = config["availability"].toArray();
        QCOMPARE(availability.size(), 2);
        QCOMPARE(availability[0]["topic"].toString(), QString("qx/lab/status"));
        QCOMPARE(availability[1]["topic"].toString(), QString("qx/lab/1/status"));

        // Per channel minimum, average, maximum and alarm, with `all` a sensor per position; and the module's alarm.
        const QJsonObject components = config["components"].toObject();
        QStringList names;
        for (int c = 1; c <= 2; ++c)
            names << QStringLiteral("c%1_min").arg(c) << QStringLiteral("c%1_avg").arg(c) << QStringLiteral("c%1_max").arg(c)
                  << QStringLiteral("c%1_alarm").arg(c) << QStringLiteral("c%1_p1").arg(c) << QStringLiteral("c%1_p2").arg(c)
                  << QStringLiteral("c%1_p3").arg(c);
        names << "alarm";
        names.sort();
        QCOMPARE(components.keys(), names);
        std::set<QString> uniqueIds;
        for (const QString& name : names) {
            const QJsonObject component = components[name].toObject();
            const bool alarm = name.endsWith("alarm");
            QCOMPARE(component["platform"].toString(), alarm ? QString("binary_sensor") : QString("sensor"));
            QCOMPARE(component["unique_id"].toString(), "qx_lab_1_" + name);
            uniqueIds.insert(component["unique_id"].toString());
            QVERIFY(!component["name"].toString().isEmpty());
            QVERIFY(component["value_template"].toString().startsWith("{"));
            if (alarm) {
                QCOMPARE(component["state_topic"].toString(), QString("qx/lab/1/alarms"));
                QCOMPARE(component["device_class"].toString(), QString("problem"));
                continue;
            }
            QCOMPARE(component["state_topic"].toString(), "qx/lab/1/" + name.mid(1, 1));
            QCOMPARE(component["device_class"].toString(), QString("temperature"));
            QCOMPARE(component["state_class"].toString(), QString("measurement"));
            QCOMPARE(component["unit_of_measurement"].toString(), QString("°C"));
            // Positions shown only where the configuration lists them.
            const bool shown = !name.contains("_p") || name == "c1_p3";
            QCOMPARE(component["enabled_by_default"].toBool(true), shown);
        }
        QCOMPARE(uniqueIds.size(), std::size_t(names.size()));
        QCOMPARE(QJsonDocument::fromJson(latest.at(Config2)).object()["components"].toObject().size(), 1 * (4 + 2) + 1);

        // Home Assistant comes online: discovery comes again, a few seconds later.
        QProcess::execute("mosquitto_pub", {"-h", "127.0.0.1", "-p", QString::number(broker.port()), "-t", "homeassistant/status", "-m", "online"});
        QVERIFY(watch.waitFor([](const QStringList& lines) { return Count(lines, Config1) == 2 && Count(lines, Config2) == 2; },
                              10'000));

        // The same after a restart: the same unique ids, the same templates.
        QCOMPARE(monitor->terminate(), int(cli::Success));
        monitor = std::make_unique<MonitorProcess>();
        QVERIFY(monitor->start(WriteConfig(dir, broker.port(), device, true)));
        QVERIFY(watch.waitFor([](const QStringList& lines) { return Count(lines, Config1) == 3; }, 10'000));
        QCOMPARE(Latest(watch.lines()).at(Config1), first);

        // Module 2 is taken out of the configuration: its discovery is cleared, module 1's stays.
        QCOMPARE(monitor->terminate(), int(cli::Success));
        monitor = std::make_unique<MonitorProcess>();
        QVERIFY(monitor->start(WriteConfig(dir, broker.port(), device, false)));
        QVERIFY2(watch.waitFor([](const QStringList& lines) { return lines.contains(Config2 + " (null)"); }, 10'000),
                 qPrintable(watch.lines().join('\n').right(2000)));
        QCOMPARE(monitor->terminate(), int(cli::Success));
        MqttSubscriber retained;
        QVERIFY(retained.start(broker.port(), "homeassistant/#", "retained"));
        QVERIFY(retained.waitFor([](const QStringList& lines) { return Count(lines, Config1) == 1; }, 5000));
        QTest::qWait(500);
        QCOMPARE(Count(retained.lines(), Config2), 0);
        // Cleared once: the record beside the spool no longer holds it.
        MonitorProcess again;
        QVERIFY(again.start(WriteConfig(dir, broker.port(), device, false)));
        QVERIFY(retained.waitFor([](const QStringList& lines) { return Count(lines, Config1) == 2; }, 10'000));
        QCOMPARE(again.terminate(), int(cli::Success));
        QCOMPARE(Count(retained.lines(), Config2), 0);

        // Only the listed position: the others are announced once with their platform alone, which
        // removes them from the device, and then no more.
        const QString listedOnly = WriteConfig(dir, broker.port(), device, false, true, "limits=limits.ini\n", "1:1:3");
        const auto componentsOf = [&] {
            return QJsonDocument::fromJson(Latest(retained.lines()).at(Config1)).object()["components"].toObject();
        };
        const QStringList statistics{"alarm", "c1_alarm", "c1_avg", "c1_max", "c1_min", "c2_alarm", "c2_avg", "c2_max", "c2_min"};
        const QStringList removed{"c1_p1", "c1_p2", "c2_p1", "c2_p2", "c2_p3"};
        const auto expectAnnounced = [&](int count, const QStringList& gone) {
            auto listed = std::make_unique<MonitorProcess>();
            QVERIFY(listed->start(listedOnly));
            QVERIFY(retained.waitFor([&](const QStringList& lines) { return Count(lines, Config1) == count; }, 10'000));
            QCOMPARE(listed->terminate(), int(cli::Success));
            const QJsonObject now = componentsOf();
            QStringList keys = statistics + gone + QStringList{"c1_p3"};
            keys.sort();
            QCOMPARE(now.keys(), keys);
            QCOMPARE(now["c1_p3"]["unique_id"].toString(), QString("qx_lab_1_c1_p3"));
            QVERIFY(now["c1_p3"]["enabled_by_default"].toBool(true));
            for (const QString& position : gone)
                QCOMPARE(now[position].toObject(), (QJsonObject{{"platform", "sensor"}}));
        };
        expectAnnounced(3, removed);
        expectAnnounced(4, {});
        // A record from before positions were recorded: its module had every position announced.
        WriteFile(dir.filePath("spool.dat.discovery"), Config1.toUtf8() + '\n');
        expectAnnounced(5, removed);
        QFile record(dir.filePath("spool.dat.discovery"));
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(record.readAll(), Config1.toUtf8() + " positions c1_p3\n");

        // Discovery turned off: module 1 leaves Home Assistant too.
        MonitorProcess off;
        QVERIFY(off.start(WriteConfig(dir, broker.port(), device, false, false)));
        QVERIFY(retained.waitFor([](const QStringList& lines) { return lines.contains(Config1 + " (null)"); }, 10'000));
        QCOMPARE(off.terminate(), int(cli::Success));

        // Every template against the real messages it reads.
        const QString python = JinjaPython();
        if (python.isEmpty())
            QSKIP("no Python with Jinja (python3-jinja2) to render the templates");
        QJsonArray jobs;
        QStringList expected;
        const auto job = [&](const QString& valueTemplate, const QString& topic, const QString& result) {
            jobs.append(QJsonArray{valueTemplate, QString::fromUtf8(latest.at(topic))});
            expected << result;
        };
        for (const QJsonValue& entry : availability)
            job(entry["value_template"].toString(), entry["topic"].toString(), "online");
        // Channel 1: 21.00, 22.50, 24.00; channel 2: 24.50, not recognised, 26.00 (a fault and a value
        // above high=25: two alarms).
        const std::map<QString, QString> values{{"c1_p1", "21.0"}, {"c1_p2", "22.5"},  {"c1_p3", "24.0"},
                                                {"c1_min", "21.0"}, {"c1_avg", "22.5"}, {"c1_max", "24.0"},
                                                {"c2_p1", "24.5"}, {"c2_p2", "None"}, {"c2_p3", "26.0"},
                                                {"c2_min", "24.5"}, {"c2_avg", "25.25"}, {"c2_max", "26.0"},
                                                {"c1_alarm", "OFF"}, {"c2_alarm", "ON"},  {"alarm", "ON"}};
        for (const auto& [name, result] : values)
            job(components[name]["value_template"].toString(), components[name]["state_topic"].toString(), result);
        QCOMPARE(Render(python, jobs), expected);
    }

    // Once the stored list shows a sensor that sensors.csv names, its position is named by its alias,
    // under the same unique id, in one message more; its template reads the corrected value. A restart
    // announces the names at once and no more than that.
    void namesPositionsByAlias()
    {
        QTemporaryDir dir;
        MqttBroker broker;
        QVERIFY(broker.start());
        MqttSubscriber watch;
        QVERIFY(watch.start(broker.port(), "homeassistant/#", "watch", {"-t", "qx/lab/1/1"}));
        SimProcess bus;
        const QString device = bus.start(SimProgram(), {"--baud", "19200", "--state",
                                                        WriteFile(dir.filePath("m1.txt"), "address 1\nchannel 1 sensors 3 from 21.00 step 1.5\n"
                                                                                          "channel 2 sensors 3 from 24.00\n")});
        QVERIFY(device.startsWith("/dev/"));
        const QByteArray second = QByteArray::fromStdString(serial::SerialText(sim::GeneratedRom(1, 1)));
        WriteFile(dir.filePath("sensors.csv"), second + ",north wall 2 m,-0.30\n");
        const QString configFile = WriteConfig(dir, broker.port(), device, false, true, "sensors=sensors.csv\n");
        const auto nameOf = [](const QByteArray& message, const QString& component) {
            return QJsonDocument::fromJson(message).object()["components"][component]["name"].toString();
        };

        auto monitor = std::make_unique<MonitorProcess>();
        QVERIFY(monitor->start(configFile));
        QVERIFY2(watch.waitFor([&](const QStringList& lines) {
            const auto latest = Latest(lines);
            return latest.contains(Config1) && nameOf(latest.at(Config1), "c1_p2") == "north wall 2 m";
        }, 15'000), qPrintable(monitor->err()));
        QTest::qWait(4000); // the following rounds bring the same names: nothing more
        const QStringList lines = watch.lines();
        QCOMPARE(Count(lines, Config1), 2);
        const QByteArray announced = Latest(lines).at(Config1);
        const QJsonObject components = QJsonDocument::fromJson(announced).object()["components"].toObject();
        QCOMPARE(components["c1_p2"]["unique_id"].toString(), QString("qx_lab_1_c1_p2"));
        QCOMPARE(nameOf(announced, "c1_p1"), QString("Channel 1 position 1"));
        QCOMPARE(nameOf(announced, "c1_min"), QString("Channel 1 minimum"));
        // The message before the names differs from this one in the name alone.
        QByteArray first = lines.filter(QRegularExpression("^" + Config1 + ' ')).first().section(' ', 1).toUtf8();
        QCOMPARE(first.replace("Channel 1 position 2", "north wall 2 m"), announced);

        QCOMPARE(monitor->terminate(), int(cli::Success));
        monitor = std::make_unique<MonitorProcess>();
        QVERIFY(monitor->start(configFile));
        QVERIFY(watch.waitFor([](const QStringList& lines) { return Count(lines, Config1) == 3; }, 10'000));
        QTest::qWait(4000);
        QCOMPARE(Count(watch.lines(), Config1), 3);
        QCOMPARE(Latest(watch.lines()).at(Config1), announced);
        QCOMPARE(monitor->terminate(), int(cli::Success));

        const QString python = JinjaPython();
        if (python.isEmpty())
            QSKIP("no Python with Jinja (python3-jinja2) to render the templates");
        const QByteArray reading = Latest(watch.lines()).at("qx/lab/1/1");
        QVERIFY2(reading.contains("\"corrected\":22.20"), reading.constData());
        QJsonArray jobs;
        for (const QString& name : {"c1_p1", "c1_p2"})
            jobs.append(QJsonArray{components[name]["value_template"].toString(), QString::fromUtf8(reading)});
        QCOMPARE(Render(python, jobs), (QStringList{"21.0", "22.2"}));
    }
};

QTEST_GUILESS_MAIN(TestDiscovery)
#include "tst_discovery.moc"
