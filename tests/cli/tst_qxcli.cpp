// qxcli end to end: the program against qxsim over a real pseudo-terminal and over TCP. Every command,
// the simulator's fault modes through timeout, retry and checksum, the exit statuses, ports and
// endpoints that cannot be opened, and the file round trip.

#include "cli/ExitCodes.h"
#include "support/SimProcess.h"
#include "support/TcpFixtures.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

using namespace cli;

namespace {

struct Result {
    int status = -1;
    QString out;
    QString err;
};

// `input` is what standard input holds; it ends after it. `zone`: the TZ the program runs in.
Result Cli(const QStringList& arguments, const QByteArray& input = {}, const QString& zone = {})
{
    QProcess process;
    if (!zone.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TZ", zone);
        process.setProcessEnvironment(environment);
    }
    process.start(CliProgram(), arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60'000)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// qxsim on a pseudo-terminal, or serving TCP at a free port of the loopback; the device or endpoint.
QString StartSim(SimProcess& sim, const QString& line, QStringList arguments)
{
    if (line == "tcp")
        arguments << "--listen" << "tcp://127.0.0.1:0";
    return sim.start(SimProgram(), arguments);
}

void Lines()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("pseudo-terminal") << "pty";
    QTest::newRow("tcp") << "tcp";
}

// qxsim on a pseudo-terminal at 19200 bit/s, and qxcli's options for it with the settings folder `dir`;
// nothing when it did not start.
QStringList SimPort(SimProcess& sim, const QTemporaryDir& dir, const QStringList& simArguments = {})
{
    const QString device = sim.start(SimProgram(), QStringList{"--baud", "19200"} + simArguments);
    if (!device.startsWith("/dev/"))
        return {};
    return {"-p", device, "-b", "19200", "--app-folder", dir.path()};
}

QJsonObject Json(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// One channel of four sensors at 20, 21, 22 and 23 °C, changed by the lines given.
QString SensorsState(const QTemporaryDir& dir, const QByteArray& values)
{
    return WriteTestFile(dir, "state.txt", "channel 1 sensors 4 from 20.00 step 1.00\n" + values);
}

} // namespace

class TestQxcli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
#ifndef Q_OS_UNIX
        QSKIP("qxsim serves a pseudo-terminal only on POSIX systems");
#endif
        QVERIFY2(!SimProgram().isEmpty(), "QXTOOL_SIM is not set; run the tests through ctest");
        QVERIFY2(QFileInfo(SimProgram()).isExecutable(), "build the targets qxsim and qxcli first");
        QVERIFY2(QFileInfo(CliProgram()).isExecutable(), "build the targets qxsim and qxcli first");
    }

    void everyCommand_data() { Lines(); }
    void everyCommand()
    {
        QFETCH(QString, line);
        SimProcess sim;
        const QString device = StartSim(sim, line, {"--baud", "19200"});
        QVERIFY2(device.startsWith("/dev/") || device.startsWith("tcp://"), qPrintable(device));
        const QStringList port{"-p", device, "-b", "19200"};

        Result r = Cli(port + QStringList{"-f", "json", "address"});
        QCOMPARE(r.status, int(Success));
        QCOMPARE(Json(r.out)["address"].toInt(), 1);

        r = Cli(port + QStringList{"read", "-c", "3", "-s", "11", "-n", "3"});
        QCOMPARE(r.status, int(Success));
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[2].simplified(), QString("11 22.70"));
        QCOMPARE(lines[3].simplified(), QString("12 未接线"));

        r = Cli(port + QStringList{"-f", "csv", "search", "-c", "9-10"});
        QCOMPARE(r.status, int(Success));
        QCOMPARE(r.out, QString("\"channel\",\"sensors\"\r\n9,40\r\n10,1\r\n"));

        r = Cli(port + QStringList{"-f", "json", "read-in", "-c", "10", "--position", "2"});
        QCOMPARE(r.status, int(Success));
        const QString sensor = Json(r.out)["serial"].toString();
        QVERIFY2(sensor.startsWith("28 "), qPrintable(r.out));

        // The read-in stored the sensor at position 2, after the search put it at 1.
        r = Cli(port + QStringList{"serials", "-c", "10", "-n", "2"});
        QCOMPARE(r.status, int(Success));
        QCOMPARE(r.out.count(sensor), 2);

        r = Cli(port + QStringList{"set-address", "7"});
        QCOMPARE(r.status, int(Success));
        QCOMPARE(r.out.simplified(), QString("address 7"));
        QCOMPARE(Cli(port + QStringList{"-a", "7", "read", "-n", "1"}).status, int(Success));
        r = Cli(port + QStringList{"-t", "100", "-r", "1", "read", "-n", "1"});
        QCOMPARE(r.status, int(NoAnswer));
        QVERIFY(r.err.contains("2 attempts"));
        QVERIFY(r.err.contains("trying again (2 of 2)"));
    }

    // Read a channel's table to a file, write the file to another channel and verify, read that back.
    void fileRoundTrip_data() { Lines(); }
    void fileRoundTrip()
    {
        QFETCH(QString, line);
        SimProcess sim;
        const QString device = StartSim(sim, line, {"--baud", "19200"});
        QVERIFY(device.startsWith("/dev/") || device.startsWith("tcp://"));
        const QStringList port{"-p", device, "-b", "19200"};
        QTemporaryDir dir;
        const QString first = dir.filePath("channel3.txt");
        const QString second = dir.filePath("channel10.txt");

        QCOMPARE(Cli(port + QStringList{"serials", "-c", "3", "-n", "40", "-o", first}).status, int(Success));
        const Result written = Cli(port + QStringList{"write", "-c", "10", "--verify", first});
        QCOMPARE(written.status, int(Success));
        QVERIFY2(!written.err.contains('\r'), "no progress bar when standard error is no terminal");
        QCOMPARE(written.out.count(" ok"), 80); // written and read back, 40 positions
        QCOMPARE(Cli(port + QStringList{"serials", "-c", "10", "-n", "40", "-o", second}).status, int(Success));

        QFile a(first), b(second);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray content = a.readAll();
        QCOMPARE(b.readAll(), content);
        QVERIFY(content.startsWith("40\r\n\"28 "));
    }

    // Positions side by side: a sensor that reads "未识别" is missing, one the file expects elsewhere moved.
    void compare()
    {
        SimProcess sim;
        QTemporaryDir dir;
        const QStringList port = SimPort(sim, dir);
        QVERIFY(!port.isEmpty());

        Result r = Cli(port + QStringList{"compare", "-c", "1", "-n", "5"});
        QCOMPARE(r.status, int(Success));
        QCOMPARE(r.out.count(" ok\n"), 5);

        // Channel 2 position 7 reads "未识别" in the built-in state.
        r = Cli(port + QStringList{"-f", "json", "compare", "-c", "2", "-n", "8"});
        QCOMPARE(r.status, int(NotDone));
        QVERIFY2(r.err.contains("1 of 8 positions of channel 2 are not ok"), qPrintable(r.err));
        QJsonObject report = Json(r.out);
        QCOMPARE(report["ok"].toBool(), false);
        QJsonArray positions = report["positions"].toArray();
        QCOMPARE(positions.size(), 8);
        QCOMPARE(positions.at(6)["state"].toString(), QString("missing"));
        QVERIFY(positions.at(6)["found"].toString().isEmpty());
        QCOMPARE(positions.at(5)["found"].toString(), positions.at(5)["stored"].toString());

        // Channel 10's one sensor reads a value, its table is empty: not ok, in every format.
        r = Cli(port + QStringList{"-f", "json", "compare", "-c", "10", "-n", "2"});
        QCOMPARE(r.status, int(NotDone));
        positions = Json(r.out)["positions"].toArray();
        QCOMPARE(positions.at(0)["state"].toString(), QString("reads, not stored"));
        QCOMPARE(positions.at(1)["state"].toString(), QString("ok"));
        r = Cli(port + QStringList{"compare", "-c", "10", "-n", "2"});
        QVERIFY2(r.out.contains(QRegularExpression("\\n\\s*1\\s+-\\s+-\\s+reads, not stored\\n")), qPrintable(r.out));
        QVERIFY2(r.err.contains("1 of 2 positions of channel 10 are not ok"), qPrintable(r.err));

        // The expected file has positions 3 and 4 the other way round.
        const QString file = dir.filePath("expected.txt");
        QCOMPARE(Cli(port + QStringList{"serials", "-c", "1", "-n", "5", "-o", file}).status, int(Success));
        QFile expected(file);
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = expected.readAll().split('\n');
        expected.close();
        std::swap(lines[3], lines[4]);
        QVERIFY(!WriteTestFile(dir, "expected.txt", lines.join('\n')).isEmpty());
        // As many positions as the file holds.
        r = Cli(port + QStringList{"-f", "csv", "compare", "-c", "1", "--expected", file});
        QCOMPARE(r.status, int(NotDone));
        const QStringList rows = r.out.split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 1 + 5);
        QCOMPARE(rows[0], QString("\"channel\",\"position\",\"expected\",\"stored\",\"found\",\"state\""));
        QVERIFY2(rows[3].endsWith(",\"moved\"") && rows[4].endsWith(",\"moved\"") && rows[5].endsWith(",\"ok\""),
                 qPrintable(r.out));

        // Every read of a stored list is kept in the settings folder.
        QFile known(dir.filePath("known-serials.csv"));
        QVERIFY(known.open(QIODevice::ReadOnly));
        const QByteArray kept = known.readAll();
        QCOMPARE(kept.count("\r\n1,2,"), 8);
        QCOMPARE(kept.count("\r\n1,1,"), 5);

        QCOMPARE(Cli(port + QStringList{"compare", "--expected", dir.filePath("none.txt")}).status, int(BadFile));

        // sensors.csv names the sensor the known list puts at channel 1 position 1 (read at 20.50).
        const QByteArray first = lines[1].trimmed().mid(1, 23);
        QVERIFY(!WriteTestFile(dir, "sensors.csv", first + ",north wall 2 m,-0.30\n").isEmpty());
        r = Cli(port + QStringList{"-f", "json", "read", "-c", "1", "-n", "2"});
        QCOMPARE(r.status, int(Success));
        const QJsonArray values = Json(r.out)["channels"].toArray().at(0)["values"].toArray();
        QCOMPARE(values.at(0)["alias"].toString(), QString("north wall 2 m"));
        QCOMPARE(values.at(0)["serial"].toString(), QString::fromLatin1(first));
        QCOMPARE(values.at(0)["value"].toDouble(), 20.50);
        QCOMPARE(values.at(0)["corrected"].toDouble(), 20.20);
        QVERIFY(!values.at(1).toObject().contains("alias"));
    }

    // A failed sensor replaced: read in alone, confirmed, written, read back, recorded; and every way
    // it must not be recorded.
    void replace()
    {
        SimProcess sim;
        QTemporaryDir dir;
        const QStringList port = SimPort(sim, dir);
        QVERIFY(!port.isEmpty());
        // Channel 10 has one sensor attached; its table is given three of channel 1's sensors.
        const QString file = dir.filePath("three.txt");
        QCOMPARE(Cli(port + QStringList{"serials", "-c", "1", "-n", "3", "-o", file}).status, int(Success));
        QCOMPARE(Cli(port + QStringList{"write", "-c", "10", file}).status, int(Success));
        auto table = [&] {
            const Result t = Cli(port + QStringList{"-f", "json", "serials", "-c", "10", "-n", "3"});
            QStringList serials;
            for (const QJsonValue& v : Json(t.out)["serials"].toArray())
                serials << v["serial"].toString();
            return serials;
        };
        const QStringList before = table();
        QCOMPARE(before.size(), 3);
        const QString log = dir.filePath("replacements.csv");

        // Not ready to attach the new sensor: nothing is read in.
        Result r = Cli(port + QStringList{"replace", "-c", "10", "--position", "2"}, "n\n");
        QCOMPARE(r.status, int(NotDone));
        QVERIFY2(r.err.startsWith("attach only the new sensor to channel 10, then continue [y/N] "), qPrintable(r.err));
        QVERIFY2(r.err.contains("qxcli: cancelled: nothing was read in or written"), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(table(), before);

        // Cancelled after the read-in: the table is as it was and nothing is recorded.
        r = Cli(port + QStringList{"replace", "-c", "10", "--position", "2"}, "y\nn\n");
        QCOMPARE(r.status, int(NotDone));
        QVERIFY2(r.out.contains("channel 10 position 2: old " + before[1] + ", new 28 "), qPrintable(r.out));
        QVERIFY2(r.err.contains("cancelled"), qPrintable(r.err));
        QCOMPARE(table(), before);
        QVERIFY(!QFile::exists(log));

        // Confirmed on standard input.
        r = Cli(port + QStringList{"-f", "json", "replace", "-c", "10", "--position", "2"}, "y\ny\n");
        QCOMPARE(r.status, int(Success));
        const QStringList said = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(said.size(), 2);
        QCOMPARE(Json(said[0])["old"].toString(), before[1]);
        QCOMPARE(Json(said[1])["replaced"].toBool(), true);
        const QStringList after = table();
        // What was written where.
        QCOMPARE(Json(said[1])["old"].toString(), before[1]);
        QCOMPARE(Json(said[1])["new"].toString(), after[1]);
        QCOMPARE(Json(said[1])["position"].toInt(), 2);
        QCOMPARE(after[0], before[0]);
        QCOMPARE(after[2], before[2]);
        QVERIFY(after[1] != before[1] && after[1].startsWith("28 "));
        QFile recorded(log);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = recorded.readAll().split('\n');
        QCOMPARE(lines.size(), 3); // header, one replacement, the last line end
        QVERIFY2(lines[1].contains(",1,10,2,\"" + before[1].toLatin1() + "\",\"" + after[1].toLatin1() + "\""),
                 lines[1].constData());

        // As text: the old and the new serial number and the position.
        QCOMPARE(Cli(port + QStringList{"write", "-c", "10", file}).status, int(Success));
        r = Cli(port + QStringList{"replace", "-c", "10", "--position", "2", "--yes"});
        QCOMPARE(r.status, int(Success));
        QVERIFY2(r.out.contains("channel 10 position 2: " + before[1] + " -> " + after[1] + " written and read back; recorded in "
                                + log),
                 qPrintable(r.out));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));

        // Forty sensors on channel 1: the read-in finds no single one and nothing is written.
        const QString fifth = Json(Cli(port + QStringList{"-f", "json", "serials", "-c", "1", "-n", "5"}).out)["serials"]
                                  .toArray().at(4)["serial"].toString();
        r = Cli(port + QStringList{"replace", "-c", "1", "--position", "5", "--yes"});
        QCOMPARE(r.status, int(NotDone));
        QVERIFY2(r.err.contains("attach the new sensor alone"), qPrintable(r.err));
        QCOMPARE(Json(Cli(port + QStringList{"-f", "json", "serials", "-c", "1", "-n", "5"}).out)["serials"]
                     .toArray().at(4)["serial"].toString(), fifth);

        QCOMPARE(Cli(port + QStringList{"replace", "-c", "10"}).status, int(BadArguments));
        recorded.seek(0);
        QCOMPARE(recorded.readAll().count('\n'), 3);
    }

    // A write that is echoed but does not take: the read-back says so and nothing is recorded.
    void replaceThatDoesNotTake()
    {
        SimProcess sim;
        QTemporaryDir dir;
        const QStringList port = SimPort(sim, dir, {"--fault", "table-locked"});
        QVERIFY(!port.isEmpty());
        const Result r = Cli(port + QStringList{"replace", "-c", "10", "--position", "1", "--yes"});
        QCOMPARE(r.status, int(NotDone));
        QVERIFY2(r.err.contains("position 1 reads back as 00 00 00 00 00 00 00 00, not 28 "), qPrintable(r.err));
        QVERIFY2(r.err.contains("nothing was recorded"), qPrintable(r.err));
        QVERIFY(!QFile::exists(dir.filePath("replacements.csv")));
    }

    // The simulator's faults, on every answer or on the first only, and what qxcli makes of them.
    void faults_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err"); // a part of standard error; empty: nothing there
        QTest::addColumn<int>("readings");

        QTest::newRow("wrong checksum") << QStringList{"--fault", "bad-crc"} << int(WrongAnswer) << "checksum (3 attempts)" << 0;
        QTest::newRow("one wrong checksum") << QStringList{"--fault", "bad-crc", "--fault-once"} << int(Success)
                                            << "checksum; trying again (2 of 3)" << 1;
        QTest::newRow("no answer") << QStringList{"--fault", "no-answer"} << int(NoAnswer) << "no answer within 200 ms" << 0;
        QTest::newRow("one late answer") << QStringList{"--fault", "late:300", "--fault-once"} << int(Success)
                                         << "trying again" << 1;
        QTest::newRow("cut short") << QStringList{"--fault", "truncate:6"} << int(WrongAnswer) << "cut short" << 0;
        QTest::newRow("exception") << QStringList{"--fault", "exception:4"} << int(WrongAnswer)
                                   << "refused with exception code 4" << 0;
        QTest::newRow("noise before each answer") << QStringList{"--fault", "stray:3"} << int(Success) << "" << 1;
        QTest::newRow("slow bytes") << QStringList{"--fault", "slow:3"} << int(Success) << "" << 1;
    }
    void faults()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(int, status);
        QFETCH(QString, err);
        QFETCH(int, readings);
        SimProcess sim;
        const QString device = sim.start(SimProgram(), simArguments << "--baud" << "9600");
        QVERIFY(device.startsWith("/dev/"));
        const Result r = Cli({"-p", device, "-t", "200", "-f", "json", "read", "-c", "9", "-n", "5"});
        QCOMPARE(r.status, status);
        if (err.isEmpty())
            QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        else
            QVERIFY2(r.err.contains(err), qPrintable(r.err));
        const QJsonArray values = Json(r.out)["channels"].toArray().at(0)["values"].toArray();
        QCOMPARE(values.isEmpty(), readings == 0);
        if (readings)
            QCOMPARE(values[2]["text"].toString(), QString("-5.25"));
    }

    // A module that does not answer: the error on standard error and nothing on standard output, in
    // every format, not a table of "-".
    void noAnswerPrintsNothing_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("table") << "table";
        QTest::newRow("csv") << "csv";
        QTest::newRow("json") << "json";
    }
    void noAnswerPrintsNothing()
    {
        QFETCH(QString, format);
        SimProcess sim;
        const QString device = sim.start(SimProgram(), {"--baud", "19200", "--fault", "no-answer"});
        QVERIFY(device.startsWith("/dev/"));
        const Result r = Cli({"-p", device, "-b", "19200", "-t", "50", "-r", "0", "-f", format, "read"});
        QCOMPARE(r.status, int(NoAnswer));
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        QVERIFY2(r.err.startsWith("qxcli: channel 1: no answer") && r.err.count('\n') == 1, qPrintable(r.err));
    }

    // Times are local with the zone's offset, in digits also at UTC; the reading log reader takes them.
    void timesWithTheirOffset_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("offset");
        QTest::newRow("central Europe, winter") << "CET-1" << "+01:00";
        QTest::newRow("UTC") << "UTC0" << "+00:00";
        QTest::newRow("half an hour west") << "NST3:30" << "-03:30";
    }
    void timesWithTheirOffset()
    {
        QFETCH(QString, zone);
        QFETCH(QString, offset);
        SimProcess sim;
        QTemporaryDir dir;
        const QStringList port = SimPort(sim, dir);
        QVERIFY(!port.isEmpty());
        const QRegularExpression iso("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}" + QRegularExpression::escape(offset) + "$");
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        Result r = Cli(port + QStringList{"-f", "json", "read", "-n", "2"}, {}, zone);
        QCOMPARE(r.status, int(Success));
        const QString json = Json(r.out)["time"].toString();
        QVERIFY2(iso.match(json).hasMatch(), qPrintable(json));
        const QDateTime time = QDateTime::fromString(json, Qt::ISODateWithMs);
        QVERIFY(time >= before && time <= QDateTime::currentDateTime());

        r = Cli(port + QStringList{"-f", "csv", "read", "-n", "2"}, {}, zone);
        const QString csv = r.out.split("\r\n").value(1).section(',', 0, 0).remove('"');
        QVERIFY2(iso.match(csv).hasMatch(), qPrintable(r.out));

        r = Cli(port + QStringList{"read", "-n", "2"}, {}, zone);
        QVERIFY2(iso.match(r.out.section('\n', 0, 0)).hasMatch(), qPrintable(r.out));

        // The log so written makes a report.
        const QString log = WriteTestFile(dir, "log.csv", Cli(port + QStringList{"-f", "csv", "read", "-n", "3"}, {}, zone).out.toUtf8());
        r = Cli({"report", "--log", log, "-o", dir.filePath("report.csv")});
        QVERIFY2(r.status == int(Success) && r.err.isEmpty(), qPrintable(r.err));
    }

    void portProblems()
    {
        SimProcess sim;
        const QString device = sim.start(SimProgram(), {"--baud", "9600"});
        QVERIFY(device.startsWith("/dev/"));
        QTemporaryDir folder;

        // A port number means what ports.map says.
        QFile map(folder.filePath("ports.map"));
        QVERIFY(map.open(QIODevice::WriteOnly));
        map.write(QStringLiteral("7,\"%1\"\r\n").arg(device).toUtf8());
        map.close();
        const QStringList inFolder{"--app-folder", folder.path()};
        QCOMPARE(Cli(inFolder + QStringList{"-p", "COM7", "address"}).status, int(Success));

        Result r = Cli(inFolder + QStringList{"-p", "25", "address"});
        QCOMPARE(r.status, int(PortUnavailable));
        QCOMPARE(r.err.count('\n'), 1);
        r = Cli({"-p", "/dev/no-such-port", "address"});
        QCOMPARE(r.status, int(PortUnavailable));
        QVERIFY(r.err.contains("/dev/no-such-port"));
        QCOMPARE(r.err.count('\n'), 1);

        // Devices and files that are no serial port say so.
        for (const QString& notAPort : {QString("/dev/null"), WriteTestFile(folder, "notes.txt", "text\n")}) {
            r = Cli({"-p", notAPort, "address"});
            QCOMPARE(r.status, int(PortUnavailable));
            QCOMPARE(r.err, QString("qxcli: cannot open %1: %1 is not a serial port\n").arg(notAPort));
            QVERIFY(r.out.isEmpty());
        }

        // Busy: another program holds the port.
        QSerialPort holder(device);
        QVERIFY(holder.open(QIODevice::ReadWrite));
        r = Cli({"-p", device, "address"});
        QCOMPARE(r.status, int(PortUnavailable));
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(r.out.isEmpty());
    }

    // Endpoints that cannot be reached, directly or through ports.map: exit 4, one line that says why.
    void unreachableEndpoints_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("err");
        QTest::newRow("refused") << QString("tcp://127.0.0.1:%1").arg(ClosedPort()) << "refused the connection";
        QTest::newRow("name not found") << "tcp://no-such-host.invalid:4001" << "not found";
        QTest::newRow("connect timeout") << "stalled" << "timed out";
        QTest::newRow("port number of a malformed record") << "9" << "record 1: the network address tcp://host";
    }
    void unreachableEndpoints()
    {
        QFETCH(QString, port);
        QFETCH(QString, err);
        StalledListener stalled;
        if (port == "stalled")
            port = QString("tcp://127.0.0.1:%1").arg(stalled.port());
        QTemporaryDir folder;
        QFile map(folder.filePath("ports.map"));
        QVERIFY(map.open(QIODevice::WriteOnly));
        map.write("9,\"tcp://host\"\r\n");
        map.close();
        const Result r = Cli({"--app-folder", folder.path(), "-p", port, "--connect-timeout", "300", "address"});
        QCOMPARE(r.status, int(PortUnavailable));
        QVERIFY2(r.err.startsWith("qxcli: cannot open " + port) && r.err.contains(err), qPrintable(r.err));
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(r.out.isEmpty());
    }

    // The simulator goes away in the middle of a run of readings: the connection is lost, exit 4.
    void connectionLostWhileReading()
    {
        SimProcess sim;
        const QString endpoint = StartSim(sim, "tcp", {"--baud", "19200"});
        QVERIFY(endpoint.startsWith("tcp://"));
        QProcess cli;
        cli.start(CliProgram(), {"-p", endpoint, "-f", "json", "read", "-n", "4", "-i", "50"});
        QVERIFY(cli.waitForStarted());
        QTRY_VERIFY(cli.canReadLine());
        sim.stop();
        QVERIFY(cli.waitForFinished(5000));
        QCOMPARE(cli.exitCode(), int(PortUnavailable));
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(err.contains("went away") && err.contains(endpoint), qPrintable(err));
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("endpoint with a space") << QStringList{"-p", "tcp://bus 2:4001", "address"};
        QTest::newRow("no command") << QStringList{"-p", "/dev/null"};
        QTest::newRow("address out of range") << QStringList{"-p", "/dev/null", "-a", "251", "read"};
        QTest::newRow("channel out of range") << QStringList{"-p", "/dev/null", "read", "-c", "12"};
        QTest::newRow("unknown option") << QStringList{"-p", "/dev/null", "serials", "--all"};
    }
    void badArguments()
    {
        QFETCH(QStringList, arguments);
        const Result r = Cli(arguments);
        QCOMPARE(r.status, int(BadArguments));
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith("qxcli: "));
        QCOMPARE(r.err.count('\n'), 1);
    }

    // check as a monitoring plugin: the exit status, one status line naming the worst sensors, the
    // performance data with each position's levels.
    void check_data()
    {
        QTest::addColumn<QByteArray>("limits");
        QTest::addColumn<QByteArray>("values"); // state-file lines
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("line");        // how the status line starts
        QTest::addColumn<QString>("performance"); // one item of the performance data

        const QByteArray levels = "[defaults]\nhigh=30\nhigh_critical=35\n";
        QTest::newRow("ok") << levels << QByteArray() << QStringList{} << int(PluginOk)
                            << "QX OK - 4 sensors within limits | " << "'ch1_p1'=20.00;30;35";
        QTest::newRow("past a warning level") << levels << QByteArray("value 1 2 31.20\n") << QStringList{}
                                              << int(PluginWarning) << "QX WARNING - ch1 p2 31.20 above 30 | "
                                              << "'ch1_p2'=31.20;30;35";
        QTest::newRow("below a low level") << QByteArray("[defaults]\nlow=-5\nhigh=30\n") << QByteArray("value 1 3 -6.00\n")
                                           << QStringList{} << int(PluginWarning) << "QX WARNING - ch1 p3 -6.00 below -5 | "
                                           << "'ch1_p3'=-6.00;-5:30;";
        QTest::newRow("faulty") << levels << QByteArray("value 1 3 not-wired\n") << QStringList{} << int(PluginWarning)
                                << "QX WARNING - ch1 p3 not wired | " << "'ch1_p3'=U;30;35";
        QTest::newRow("suspect") << levels << QByteArray("value 1 4 85.00\n") << QStringList{} << int(PluginWarning)
                                 << "QX WARNING - ch1 p4 85.00 suspect" << "'ch1_p4'=85.00;30;35";
        QTest::newRow("critical, the worst first, warnings counted")
            << levels << QByteArray("value 1 1 36.20\nvalue 1 2 40.00\nvalue 1 3 31.00\nvalue 1 4 not-recognised\n")
            << QStringList{} << int(PluginCritical)
            << "QX CRITICAL - ch1 p2 40.00 above 35 (critical); ch1 p1 36.20 above 35 (critical); 2 warnings | "
            << "'ch1_p1'=36.20;30;35";
        QTest::newRow("no delay and no rise without history")
            << levels + "delay_s=600\nrise=0.5\nrise_window=1h\n" << QByteArray("value 1 2 31.00\n") << QStringList{}
            << int(PluginWarning) << "QX WARNING - ch1 p2 31.00 above 30 | " << "'ch1_p4'=23.00;30;35";
        QTest::newRow("a position's own levels")
            << levels + "[address.1.channel.1.position.4]\nhigh=22\n" << QByteArray() << QStringList{"-n", "4"}
            << int(PluginWarning) << "QX WARNING - ch1 p4 23.00 above 22 | " << "'ch1_p4'=23.00;22;35";
        QTest::newRow("no answer") << levels << QByteArray() << QStringList{"-t", "50", "-r", "0", "-a", "9"}
                                   << int(PluginUnknown) << "QX UNKNOWN - channel 1: no answer within 50 ms" << "";
        QTest::newRow("mistakes in the limits")
            << QByteArray("[defaults]\nhigh=hot\n") << QByteArray() << QStringList{} << int(PluginUnknown)
            << "QX UNKNOWN - " << "limits.ini: line 2: high needs a number";
    }
    void check()
    {
        QFETCH(QByteArray, limits);
        QFETCH(QByteArray, values);
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QString, line);
        QFETCH(QString, performance);
        QTemporaryDir dir;
        SimProcess sim;
        const QString device = sim.start(SimProgram(), {"--state", SensorsState(dir, values)});
        QVERIFY(device.startsWith("/dev/"));

        const Result r = Cli(QStringList{"-p", device} + options
                             + QStringList{"check", "--limits", WriteTestFile(dir, "limits.ini", limits), "-n", "4"});
        QCOMPARE(r.status, status);
        QVERIFY2(r.out.startsWith(line), qPrintable(r.out));
        QVERIFY2(r.out.contains(performance), qPrintable(r.out));
        QCOMPARE(r.out.count('\n'), 1);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    }

    void checkCannotRun_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("out");
        QTest::newRow("port cannot be opened") << QStringList{"-p", "/dev/no-such-port", "check", "--limits", "LIMITS"}
                                               << "QX UNKNOWN - cannot open /dev/no-such-port";
        QTest::newRow("no limits file") << QStringList{"-p", "/dev/null", "check"} << "";
        QTest::newRow("bad arguments") << QStringList{"-p", "/dev/null", "check", "--limits", "LIMITS", "-c", "11"} << "";
    }
    void checkCannotRun()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);
        QTemporaryDir dir;
        arguments.replaceInStrings("LIMITS", WriteTestFile(dir, "limits.ini", "[defaults]\nhigh=30\n"));
        const Result r = Cli(arguments);
        QCOMPARE(r.status, int(PluginUnknown));
        if (out.isEmpty()) // refused before anything is opened, as every command's bad arguments
            QVERIFY2(r.err.startsWith("qxcli: ") && r.out.isEmpty(), qPrintable(r.err));
        else
            QVERIFY2(r.out.startsWith(out), qPrintable(r.out));
    }

    void limitsCheck()
    {
        QTemporaryDir dir;
        const QString good = WriteTestFile(dir, "good.ini", "[defaults]\nhigh=30\n");
        Result r = Cli({"limits", "--check", good});
        QCOMPARE(r.status, int(Success));
        QCOMPARE(r.out, good + ": no mistakes\n");

        const QString bad = WriteTestFile(dir, "bad.ini", "[defaults]\nhigh=30\nlow=31\nhysteresis=-1\n[bin]\n");
        r = Cli({"limits", "--check", bad});
        QCOMPARE(r.status, int(BadFile));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err, QString("qxcli: %1: line 3: low 31 is not below high 30\n"
                                "qxcli: %1: line 4: hysteresis needs 0 or more °C, not -1\n"
                                "qxcli: %1: line 5: unknown section [bin]; sections are [defaults], [address.A], "
                                "[address.A.channel.C] and [address.A.channel.C.position.P] (A 1 to 249, C 1 to 10, "
                                "P 1 to 160)\n").arg(bad));

        QCOMPARE(Cli({"limits", good}).status, int(BadArguments));
        QCOMPARE(Cli({"-p", "/dev/null", "limits", "--check", good}).status, int(BadArguments));
    }

    // A sensor with an offset in sensors.csv, judged against high=30: every output of read and check
    // reports the corrected value, the raw one stays beside it where it is kept (JSON, CSV).
    void correctedEverywhere_data()
    {
        QTest::addColumn<QByteArray>("value");     // the module's, as a state-file word
        QTest::addColumn<QByteArray>("offset");    // sensors.csv's
        QTest::addColumn<QString>("shown");        // the table's and the CSV's corrected value
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("check");        // how check's line starts
        QTest::addColumn<QString>("performance");
        QTest::newRow("30.40 -0.50: not above 30") << QByteArray("30.40") << QByteArray("-0.50") << "29.90" << "normal"
                                                   << "QX OK - 1 sensor within limits | " << "'ch1_p1'=29.90;30;";
        QTest::newRow("29.80 +0.50: above 30") << QByteArray("29.80") << QByteArray("+0.50") << "30.30" << "high"
                                               << "QX WARNING - ch1 p1 30.30 above 30 | " << "'ch1_p1'=30.30;30;";
        QTest::newRow("not wired: never corrected") << QByteArray("not-wired") << QByteArray("+0.50") << "未接线" << "fault"
                                                    << "QX WARNING - ch1 p1 not wired | " << "'ch1_p1'=U;30;";
    }
    void correctedEverywhere()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, offset);
        QFETCH(QString, shown);
        QFETCH(QString, state);
        QFETCH(QString, check);
        QFETCH(QString, performance);
        QTemporaryDir dir;
        const QByteArray serial = "28 1C 7A 5B 06 00 00 75";
        QVERIFY(!WriteTestFile(dir, "known-serials.csv", "address,channel,position,serial\r\n1,1,1,\"" + serial + "\"\r\n").isEmpty());
        QVERIFY(!WriteTestFile(dir, "sensors.csv", serial + ",door," + offset + "\n").isEmpty());
        SimProcess sim;
        const QString device = sim.start(SimProgram(), {"--state", SensorsState(dir, "value 1 1 " + value + "\n")});
        QVERIFY(device.startsWith("/dev/"));
        const QStringList common{"-p", device, "--app-folder", dir.path()};
        const QStringList limits{"--limits", WriteTestFile(dir, "limits.ini", "[defaults]\nhigh=30\n"), "-n", "1"};

        Result r = Cli(common + QStringList{"read"} + limits);
        QCOMPARE(r.status, int(Success));
        QCOMPARE(r.out.split('\n', Qt::SkipEmptyParts).value(2).simplified(), "1 " + shown + " " + state);

        r = Cli(common + QStringList{"-f", "csv", "read"} + limits);
        const QStringList lines = r.out.split("\r\n", Qt::SkipEmptyParts);
        QVERIFY2(lines.value(0).endsWith(",\"raw\",\"text\",\"value\",\"state\",\"alias\",\"corrected\""), qPrintable(r.out));
        const QString corrected = value == "not-wired" ? QString() : shown;
        QVERIFY2(lines.value(1).endsWith(QStringLiteral(",\"%1\",\"door\",\"%2\"").arg(state, corrected)), qPrintable(r.out));

        r = Cli(common + QStringList{"-f", "json", "read"} + limits);
        const QJsonObject json = Json(r.out)["channels"].toArray().at(0)["values"].toArray().at(0).toObject();
        QCOMPARE(json["state"].toString(), state);
        if (corrected.isEmpty())
            QVERIFY(json["corrected"].isNull());
        else
            QCOMPARE(json["corrected"].toDouble(), corrected.toDouble());

        r = Cli(common + QStringList{"check"} + limits);
        QVERIFY2(r.out.startsWith(check), qPrintable(r.out));
        QVERIFY2(r.out.contains(performance), qPrintable(r.out));
    }

    // read --limits: each value's state in the table, a CSV column and a JSON field.
    void readWithStates()
    {
        QTemporaryDir dir;
        SimProcess sim;
        const QString device = sim.start(SimProgram(), {"--state", SensorsState(dir, "value 1 2 31.20\nvalue 1 3 not-wired\n")});
        QVERIFY(device.startsWith("/dev/"));
        const QStringList read{"-p", device, "read", "--limits", WriteTestFile(dir, "limits.ini", "[defaults]\nhigh=30\n"),
                               "-n", "3"};

        Result r = Cli(read);
        QCOMPARE(r.status, int(Success));
        QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines[1].simplified(), QString("position channel 1 state"));
        QCOMPARE(lines[3].simplified(), QString("2 31.20 high"));

        r = Cli(QStringList{"-f", "csv"} + read);
        QCOMPARE(r.status, int(Success));
        lines = r.out.split("\r\n", Qt::SkipEmptyParts);
        QVERIFY2(lines[0].endsWith(",\"value\",\"state\""), qPrintable(lines[0]));
        QVERIFY2(lines[1].endsWith(",2000,\"20.00\",20.00,\"normal\""), qPrintable(lines[1]));
        QVERIFY2(lines[3].endsWith(",\"未接线\",,\"fault\""), qPrintable(lines[3]));

        r = Cli(QStringList{"-f", "json"} + read);
        const QJsonArray values = Json(r.out)["channels"].toArray().at(0)["values"].toArray();
        QCOMPARE(values[1]["state"].toString(), QString("high"));
        QCOMPARE(values[2]["state"].toString(), QString("fault"));
    }

    void help()
    {
        const Result r = Cli({"read", "--help"});
        QCOMPARE(r.status, int(Success));
        QVERIFY(r.out.contains("--interval"));
        QVERIFY(r.out.contains("Exit status"));
        QVERIFY(r.err.isEmpty());
    }

    // Every command the general help lists has examples of its own, each a command line of that command.
    void helpExamplesOfEveryCommand()
    {
        const Result general = Cli({"--help"});
        QCOMPARE(general.status, int(Success));
        const QString commands = general.out.section("Commands:\n", 1).section("\n\n", 0, 0);
        QStringList names;
        for (const QString& line : commands.split('\n', Qt::SkipEmptyParts))
            names << line.simplified().section(' ', 0, 0);
        QVERIFY2(names.size() == 15 && names.contains("compare") && names.contains("report"), qPrintable(names.join(' ')));
        for (const QString& name : names) {
            const Result r = Cli({name, "--help"});
            QCOMPARE(r.status, int(Success));
            const QStringList examples = r.out.section("\nExamples:\n", 1).section("\n\n", 0, 0).split('\n', Qt::SkipEmptyParts);
            QVERIFY2(!examples.isEmpty() && examples.size() <= 2, qPrintable(name + ":\n" + r.out));
            for (const QString& example : examples)
                QVERIFY2(example.startsWith("  qxcli ") && example.section('#', 0, 0).split(' ', Qt::SkipEmptyParts).contains(name),
                         qPrintable(name + ": " + example));
        }
    }

#ifdef Q_OS_UNIX
    // Reading until interrupted: SIGTERM (or Ctrl+C) ends it after the reading under way, with success.
    void readsUntilInterrupted()
    {
        SimProcess sim;
        const QString device = sim.start(SimProgram(), {"--baud", "19200"});
        QVERIFY(device.startsWith("/dev/"));
        QProcess cli;
        cli.start(CliProgram(), {"-p", device, "-b", "19200", "-f", "json", "read", "--all", "-n", "4", "-i", "100"});
        QVERIFY(cli.waitForStarted());
        QTest::qWait(700);
        cli.terminate();
        QVERIFY(cli.waitForFinished(5000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), int(Success));
        const QStringList lines = QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 2, qPrintable(QString::number(lines.size())));
        for (const QString& line : lines)
            QCOMPARE(Json(line)["channels"].toArray().size(), 10);
    }

    // A listener on the bus hears a second client's requests and the module's answers, a refusal
    // among them; --trace prints the client's own exchanges in the same words.
    void sniffAndTrace()
    {
        SimProcess sim;
        const QString device = sim.start(SimProgram(), {"--baud", "19200", "--tap", "--fault", "exception:2", "--fault-once"});
        QVERIFY(device.startsWith("/dev/"));
        QTRY_VERIFY(sim.process().canReadLine());
        const QString tap = QString::fromLocal8Bit(sim.process().readLine()).trimmed();
        QVERIFY2(tap.startsWith("/dev/") && tap != device, qPrintable(tap));

        QProcess sniff;
        QString heard, said;
        connect(&sniff, &QProcess::readyReadStandardOutput, this, [&] { heard += QString::fromUtf8(sniff.readAllStandardOutput()); });
        connect(&sniff, &QProcess::readyReadStandardError, this, [&] { said += QString::fromUtf8(sniff.readAllStandardError()); });
        sniff.start(CliProgram(), {"-p", tap, "-b", "19200", "-f", "json", "sniff"});
        QTRY_VERIFY2(said.contains("listening on " + tap), qPrintable(said));

        Result r = Cli({"-p", device, "-b", "19200", "--trace", "address"});
        QCOMPARE(r.status, int(WrongAnswer));
        QStringList trace = r.err.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(trace.size() == 3, qPrintable(r.err));
        QVERIFY2(trace[0].contains("  #1  发送  8 字节  校验正确  读地址 地址250 | FA 25 02 00 00 01 99 FE"), qPrintable(trace[0]));
        QVERIFY2(trace[1].contains("  #2  接收  5 字节  校验正确  应答#1 "), qPrintable(trace[1]));
        QVERIFY2(trace[1].contains(" ms  异常 02 非法数据地址 | 01 A5 02 "), qPrintable(trace[1]));
        QVERIFY(trace[2].startsWith("qxcli: "));

        r = Cli({"-p", device, "-b", "19200", "--trace", "read", "-c", "3", "-n", "4"});
        QCOMPARE(r.status, int(Success));
        trace = r.err.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(trace.size(), 2);
        QVERIFY2(trace[1].contains("  校验正确  应答#1 ") && trace[1].contains(" ms  应答 4 个值: "), qPrintable(trace[1]));

        QTRY_COMPARE(heard.count('\n'), 4);
        sniff.terminate();
        QVERIFY(sniff.waitForFinished(5000));
        QCOMPARE(sniff.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sniff.exitCode(), int(Success));
        const QStringList lines = heard.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        const QJsonObject ask = Json(lines[0]), refusal = Json(lines[1]), read = Json(lines[2]), values = Json(lines[3]);
        for (const QJsonObject& frame : {ask, refusal, read, values}) {
            QCOMPARE(frame["direction"].toString(), QString("received"));
            QCOMPARE(frame["checksum"].toString(), QString("good"));
        }
        QCOMPARE(ask["role"].toString(), QString("request"));
        QCOMPARE(ask["meaning"].toString(), QString("读地址 地址250"));
        QCOMPARE(refusal["role"].toString(), QString("exception"));
        QCOMPARE(refusal["answers"].toInt(), ask["number"].toInt());
        QCOMPARE(refusal["function"].toInt(), 0xA5);
        QCOMPARE(read["meaning"].toString(), QString("读测量值 地址1 通道3 起始1 数量4"));
        QCOMPARE(values["role"].toString(), QString("answer"));
        QCOMPARE(values["answers"].toInt(), read["number"].toInt());
        QCOMPARE(values["function"].toInt(), 3);
        QVERIFY(values["latency_ms"].toDouble() > 0);
        QVERIFY2(values["meaning"].toString().startsWith("应答 4 个值: "), qPrintable(lines[3]));
    }
#endif
};

QTEST_GUILESS_MAIN(TestQxcli)
#include "tst_qxcli.moc"
