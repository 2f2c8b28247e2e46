// The companion's commands run in this process against the simulated module (its built-in state:
// channels 1 to 9 with 40 sensors, channel 10 with one, a few fault codes), and against a scripted
// line where the point is that nothing was sent.

#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "serial/ModuleClient.h"
#include "sim/SimulatedModule.h"
#include "sim/SimulatedTransport.h"
#include "support/ScriptedTransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace cli;

namespace {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

Invocation Parse(const QString& line)
{
    const ParsedArguments parsed = ParseArguments(("-p 1 " + line).split(' ', Qt::SkipEmptyParts));
    if (!parsed.invocation)
        qFatal("%s", qPrintable(parsed.message));
    return *parsed.invocation;
}

Outcome Run(serial::SerialTransport& line, const QString& arguments, StopRequest* stop = nullptr)
{
    const Invocation inv = Parse(arguments);
    Outcome outcome;
    QTextStream out(&outcome.out);
    QTextStream err(&outcome.err);
    Console console{out, err, false};
    serial::ModuleClient client(line, {inv.timeoutMs, inv.retries, inv.baudRate});
    outcome.status = RunCommand(inv, client, console, stop);
    return outcome;
}

QJsonObject Json(const QString& line)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning() << error.errorString() << line;
    return doc.object();
}

QString RomText(const sim::Rom& rom)
{
    return QString::fromStdString(serial::SerialText(rom));
}

} // namespace

class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_line = std::make_unique<sim::SimulatedTransport>();
        QVERIFY(m_line->open(1, {19200}, nullptr));
    }

    void readJson()
    {
        const Outcome o = Run(*m_line, "-b 19200 -f json read -c 2-3 -s 6 -n 8");
        QCOMPARE(o.status, int(Success));
        QVERIFY2(o.err.isEmpty(), qPrintable(o.err));
        QCOMPARE(o.out.count('\n'), 1); // one reading, one line
        const QJsonObject reading = Json(o.out);
        QVERIFY(QDateTime::fromString(reading["time"].toString(), Qt::ISODateWithMs).isValid());
        const QJsonArray channels = reading["channels"].toArray();
        QCOMPARE(channels.size(), 2);
        const QJsonArray two = channels[0]["values"].toArray();
        QCOMPARE(channels[0]["channel"].toInt(), 2);
        QCOMPARE(two.size(), 8);
        QCOMPARE(two[0]["position"].toInt(), 6);
        QCOMPARE(two[0]["text"].toString(), QString("21.60")); // channel 2 reads 21.50 + 0.02 per position
        QCOMPARE(two[0]["value"].toDouble(), 21.6);
        QCOMPARE(two[1]["fault"].toString(), QString("not recognised")); // position 7
        QCOMPARE(two[1]["text"].toString(), QString("未识别"));
        QVERIFY(!two[1].toObject().contains("value"));
        const QJsonObject twelve = channels[1]["values"].toArray()[6].toObject(); // channel 3, position 12
        QCOMPARE(twelve["fault"].toString(), QString("not wired"));
        QCOMPARE(twelve["text"].toString(), QString("未接线"));
        QCOMPARE(twelve["raw"].toInt(), 0xBAD2);
    }

    void readTableAndCsv()
    {
        const Outcome table = Run(*m_line, "-b 19200 read -c 3,9 -s 1 -n 12");
        QCOMPARE(table.status, int(Success));
        const QStringList lines = table.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + 1 + 12); // time, titles, positions
        QCOMPARE(lines[1].simplified(), QString("position channel 3 channel 9"));
        QCOMPARE(lines[4].simplified(), QString("3 22.54 -5.25"));
        QCOMPARE(lines[13].simplified(), QString("12 未接线 28.72"));
        // A Chinese text takes two columns a character, so the columns still line up.
        QCOMPARE(lines[13].size() + 3, lines[12].size());

        const Outcome csv = Run(*m_line, "-b 19200 -f csv read -c 9 -s 3 -n 2");
        const QStringList rows = csv.out.split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], QString("\"time\",\"address\",\"channel\",\"position\",\"raw\",\"text\",\"value\""));
        QVERIFY2(rows[1].endsWith(",1,9,3,65011,\"-5.25\",-5.25"), qPrintable(rows[1]));
        QVERIFY2(rows[2].endsWith(",1,9,4,2856,\"28.56\",28.56"), qPrintable(rows[2]));
    }

    // Repeated readings, each on a line of its own with its time; a stop ends them after the one under way.
    void readRepeatedly()
    {
        const Outcome three = Run(*m_line, "-b 19200 -f json read -c 1 -n 2 -i 30 --repeat 3");
        QCOMPARE(three.status, int(Success));
        const QStringList lines = three.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QDateTime last;
        for (const QString& line : lines) {
            const QDateTime time = QDateTime::fromString(Json(line)["time"].toString(), Qt::ISODateWithMs);
            QVERIFY(!last.isValid() || last.msecsTo(time) >= 25);
            last = time;
        }

        StopRequest stop;
        QTimer::singleShot(150, &stop, &StopRequest::request);
        const Outcome untilStopped = Run(*m_line, "-b 19200 -f csv read -c 1 -n 2 -i 40", &stop);
        QCOMPARE(untilStopped.status, int(Success));
        const int readings = int(untilStopped.out.count("\r\n")) - 1; // two rows a reading, after the header
        QVERIFY2(readings >= 4 && readings % 2 == 0, qPrintable(untilStopped.out));
    }

    // A round in which nothing answered prints nothing; the CSV header comes with the first round that did.
    void repeatedReadingAfterASilentRound()
    {
        m_line->module().setFault({sim::FaultKind::NoAnswer, 0, false});
        const Outcome o = Run(*m_line, "-b 19200 -r 0 -t 50 -f csv read -c 1 -n 2 -i 30 --repeat 2");
        QCOMPARE(o.status, int(NoAnswer));
        QVERIFY2(o.err.startsWith("qxcli: channel 1: no answer") && o.err.count('\n') == 1, qPrintable(o.err));
        const QStringList rows = o.out.split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows[0].startsWith("\"time\","));
        QVERIFY2(rows[1].contains(",1,1,1,"), qPrintable(o.out));
    }

    // A channel that fails does not stop the others; the status tells of the failure.
    void readWithAFailingChannel()
    {
        m_line->module().setFault({sim::FaultKind::NoAnswer, 0, false});
        const Outcome o = Run(*m_line, "-b 19200 -r 0 -t 50 -f json read -c 1-2 -n 2");
        QCOMPARE(o.status, int(NoAnswer));
        QVERIFY2(o.err.startsWith("qxcli: channel 1: no answer within 50 ms"), qPrintable(o.err));
        const QJsonArray channels = Json(o.out)["channels"].toArray();
        QCOMPARE(channels[0]["channel"].toInt(), 1);
        QVERIFY(channels[0].toObject().contains("error"));
        QCOMPARE(channels[1]["values"].toArray().size(), 2);
    }

    void addressAndChange()
    {
        QCOMPARE(Run(*m_line, "-f json address").out.trimmed(), QString("{\"address\":1}"));
        const Outcome changed = Run(*m_line, "-a 1 set-address 42");
        QCOMPARE(changed.status, int(Success));
        QCOMPARE(changed.out.simplified(), QString("address 42"));
        QCOMPARE(int(m_line->module().state().address), 42);
        QCOMPARE(Run(*m_line, "-f csv address").out, QString("\"address\"\r\n42\r\n"));
        // The old address no longer answers.
        QCOMPARE(Run(*m_line, "-a 1 -t 50 -r 0 read -n 1").status, int(NoAnswer));
    }

    void search()
    {
        const Outcome o = Run(*m_line, "-f json search -c 8-10");
        QCOMPARE(o.status, int(Success));
        const QJsonArray channels = Json(o.out)["channels"].toArray();
        QCOMPARE(channels.size(), 3);
        QCOMPARE(channels[0]["sensors"].toInt(), 40);
        QCOMPARE(channels[2]["channel"].toInt(), 10);
        QCOMPARE(channels[2]["sensors"].toInt(), 1);
        // The search stored channel 10's one sensor at position 1.
        QCOMPARE(m_line->module().state().channels[9].stored[0], sim::GeneratedRom(10, 0));
    }

    void serialsPrinted()
    {
        const Outcome o = Run(*m_line, "-f csv serials -c 4 -n 3");
        QCOMPARE(o.status, int(Success));
        const QStringList rows = o.out.split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[3], QString("3,\"%1\"").arg(RomText(sim::GeneratedRom(4, 2))));
    }

    void readIn_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("recognised");
        QTest::newRow("one sensor") << 10 << int(Success) << true;
        QTest::newRow("forty sensors") << 1 << int(NotDone) << false;
    }
    void readIn()
    {
        QFETCH(int, channel);
        QFETCH(int, status);
        QFETCH(bool, recognised);
        const Outcome o = Run(*m_line, QString("-f json read-in -c %1 --position 7").arg(channel));
        QCOMPARE(o.status, status);
        const QJsonObject result = Json(o.out);
        QCOMPARE(result["recognised"].toBool(), recognised);
        QCOMPARE(result["position"].toInt(), 7);
        QCOMPARE(o.err.isEmpty(), recognised);
        if (recognised)
            QCOMPARE(result["serial"].toString(), RomText(sim::GeneratedRom(10, 0)));
    }

    // Read a channel's table to a file, write that file to another channel, read it back there.
    void fileRoundTrip()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("channel5.txt");
        const Outcome saved = Run(*m_line, QString("serials -c 5 -n 40 -o %1").arg(file));
        QCOMPARE(saved.status, int(Success));
        QVERIFY(saved.out.isEmpty());
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray content = written.readAll();
        QVERIFY(content.startsWith("40\r\n\"" + RomText(sim::GeneratedRom(5, 0)).toLatin1() + "\"\r\n"));
        QCOMPARE(content.count("\r\n"), 41);

        const Outcome copied = Run(*m_line, QString("-f json write -c 10 --verify %1").arg(file));
        QCOMPARE(copied.status, int(Success));
        const QJsonArray positions = Json(copied.out)["positions"].toArray();
        QCOMPARE(positions.size(), 40);
        for (const QJsonValue& p : positions) {
            QCOMPARE(p["written"].toString(), QString("ok"));
            QCOMPARE(p["readBack"].toString(), p["serial"].toString());
        }
        QCOMPARE(m_line->module().state().channels[9].stored[39], sim::GeneratedRom(5, 39));
    }

    // A write the module does not confirm (an entry that is no temperature sensor's number).
    void writeNotConfirmed()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("list.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("2\r\n\"28 1C 7A 5B 06 00 00 75\"\r\n\"10 1C 7A 5B 06 00 00 76\"\r\n");
        file.close();
        const Outcome o = Run(*m_line, QString("write -c 3 %1").arg(file.fileName()));
        QCOMPARE(o.status, int(NotDone));
        QVERIFY(o.err.contains("position 2"));
        const QStringList rows = o.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows[1].simplified(), QString("1 28 1C 7A 5B 06 00 00 75 ok"));
        QCOMPARE(rows[2].simplified(), QString("2 10 1C 7A 5B 06 00 00 76 failed"));
    }

    // A module that stores something else than it was sent and echoes what it stored: without
    // --verify the echo alone shows it.
    void writeEchoDiffers_data()
    {
        QTest::addColumn<int>("byteIndex"); // of the answer, changed by one
        QTest::addColumn<QString>("says");
        QTest::newRow("last serial byte") << 10 << "position 2: sent 28 1C 7A 5B 06 00 00 76, the module echoed "
                                                   "28 1C 7A 5B 06 00 00 77 at position 2";
        QTest::newRow("position") << 11 << "position 2: sent 28 1C 7A 5B 06 00 00 76, the module echoed "
                                           "28 1C 7A 5B 06 00 00 76 at position 3";
    }
    void writeEchoDiffers()
    {
        QFETCH(int, byteIndex);
        QFETCH(QString, says);
        QTemporaryDir dir;
        QFile file(dir.filePath("list.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("3\r\n\"28 1C 7A 5B 06 00 00 75\"\r\n\"28 1C 7A 5B 06 00 00 76\"\r\n\"28 1C 7A 5B 06 00 00 77\"\r\n");
        file.close();
        ScriptedTransport line;
        QVERIFY(line.open(1, {9600}, nullptr));
        line.respond = TamperedModule(std::make_shared<sim::SimulatedModule>(), [byteIndex](serial::Bytes& answer) {
            if (answer[11] == 2)
                ++answer[std::size_t(byteIndex)];
        });
        const Outcome o = Run(line, QString("write -c 3 %1").arg(file.fileName()));
        QCOMPARE(o.status, int(NotDone));
        QCOMPARE(o.err, "qxcli: " + says + "\n");
        const QStringList rows = o.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows[1].simplified(), QString("1 28 1C 7A 5B 06 00 00 75 ok"));
        QCOMPARE(rows[2].simplified(), QString("2 28 1C 7A 5B 06 00 00 76 echo differs"));
        QCOMPARE(rows[3].simplified(), QString("3 28 1C 7A 5B 06 00 00 77 ok"));
    }

    // A file that is no serial-number file: exit status 3, a line on standard error, nothing sent.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content"); // "-" for a file that does not exist
        QTest::addColumn<QString>("says");
        QTest::newRow("missing") << QByteArray("-") << "cannot read";
        QTest::newRow("empty") << QByteArray() << "count";
        QTest::newRow("text") << QByteArray("hello, world\r\n") << "count";
        QTest::newRow("binary") << QByteArray("\x00\xff\x13\x37", 4) << "count";
        QTest::newRow("count 0") << QByteArray("0\r\n") << "no serial numbers";
        QTest::newRow("count -3") << QByteArray("\r\n-3\r\n") << "line 2: the count -3 is negative";
        QTest::newRow("count 161") << QByteArray("161\r\n") << "160 positions";
        QTest::newRow("fewer entries") << QByteArray("3\r\n\"28 1C 7A 5B 06 00 00 75\"\r\n") << "ends after 1";
        QTest::newRow("short entry") << QByteArray("2\r\n\"28 1C 7A 5B 06 00 00 75\"\r\n\"28 1C 7A\"\r\n")
                                     << "entry 2";
        QTest::newRow("seven bytes") << QByteArray("1\r\n\"28 1C 7A 5B 06 00 00\"\r\n") << "entry 1";
        QTest::newRow("nine bytes") << QByteArray("1\r\n\"28 1C 7A 5B 06 00 00 75 01\"\r\n") << "entry 1";
        QTest::newRow("not hex") << QByteArray("1\r\n\"28 1C 7A 5B 06 00 00 7G\"\r\n") << "entry 1";
        QTest::newRow("three digits") << QByteArray("1\r\n\"28 1C 7A 5B 06 00 00 075\"\r\n") << "entry 1";
        QTest::newRow("double space") << QByteArray("1\r\n\"28  1C 7A 5B 06 00 00 75\"\r\n") << "entry 1";
    }
    void badFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString name = dir.filePath("list.txt");
        if (content != "-") {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        ScriptedTransport line;
        QVERIFY(line.open(1, {9600}, nullptr));
        const Outcome o = Run(line, QString("write -c 2 --verify %1").arg(name));
        QCOMPARE(o.status, int(BadFile));
        QVERIFY2(o.err.contains(says), qPrintable(o.err));
        QCOMPARE(o.err.count('\n'), 1);
        QVERIFY(o.out.isEmpty());
        QVERIFY(line.sent.isEmpty());
    }

    void unwritableOutput()
    {
        const Outcome o = Run(*m_line, "serials -c 1 -n 2 -o /nonexistent-folder/list.txt");
        QCOMPARE(o.status, int(BadFile));
        QVERIFY(o.err.contains("cannot write"));
    }

private:
    std::unique_ptr<sim::SimulatedTransport> m_line;
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
