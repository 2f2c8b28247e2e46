#include "core/DelimitedText.h"
#include "measure/ReadingCsv.h"
#include "measure/ReadingLog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <vector>

using measure::Reading;
using measure::ReadingLog;

namespace {

const QString Titles = QStringLiteral("\"time\",\"address\",\"channel\",\"position\",\"raw\",\"text\",\"value\"\r\n");

// A fixed offset, so the text does not depend on the machine's time zone.
QDateTime At(const QString& isoLocal)
{
    QDateTime time = QDateTime::fromString(isoLocal, Qt::ISODateWithMs);
    time.setOffsetFromUtc(8 * 3600);
    return time;
}

QString Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// One group of a cycle: `count` readings of channel 2.
std::vector<Reading> Group(int count, std::uint16_t raw = 2500)
{
    std::vector<Reading> readings;
    for (int k = 0; k < count; ++k)
        readings.push_back({1, 2, k + 1, raw});
    return readings;
}

// Run as a child process: logs cycles of ten groups into the file named on the command line until
// killed, printing the number of each cycle once it is written.
int LogUntilKilled(const QString& path)
{
    ReadingLog log(path, false);
    const std::vector<Reading> group = Group(160);
    QTextStream out(stdout);
    for (int cycle = 1;; ++cycle) {
        for (int g = 0; g < 10; ++g)
            if (!log.append(QDateTime::currentDateTime(), group))
                return 1;
        out << cycle << Qt::endl;
    }
}

} // namespace

class TestReadingLog : public QObject {
    Q_OBJECT
private slots:
    void lines_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("line");
        const QString t = QStringLiteral("\"2024-05-01T08:30:00.250+08:00\",3,4,7,");
        QTest::newRow("value") << 0x09C4 << t + "2500,\"25.00\",25.00";
        QTest::newRow("negative") << 0xFF38 << t + "65336,\"-2.00\",-2.00";
        QTest::newRow("most negative") << 0x9C41 << t + "40001,\"-255.35\",-255.35";
        QTest::newRow("smallest negative") << 0xFFFE << t + "65534,\"-0.02\",-0.02";
        QTest::newRow("FFFF is zero") << 0xFFFF << t + "65535,\"0.00\",0.00";
        QTest::newRow("not wired") << 0xBAD2 << t + "47826,\"未接线\",";
        QTest::newRow("not recognised") << 0xB492 << t + "46226,\"未识别\",";
    }
    void lines()
    {
        QFETCH(int, raw);
        QFETCH(QString, line);
        core::DelimitedWriter writer;
        measure::WriteReading(writer, measure::ReadingTime(At("2024-05-01T08:30:00.250")), {3, 4, 7, std::uint16_t(raw)});
        QCOMPARE(QString::fromUtf8(writer.data()), line + "\r\n");
    }

    // The time of the machine's own zone carries its offset, in digits also at UTC, and reads back to
    // the same moment.
    void localTimeReadsBack_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text"); // of 2026-12-18 05:10:00.250 UTC
        QTest::newRow("central Europe, winter") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << "2026-12-18T06:10:00.250+01:00";
        QTest::newRow("UTC") << QByteArray("UTC0") << "2026-12-18T05:10:00.250+00:00";
        QTest::newRow("half an hour west") << QByteArray("NST3:30") << "2026-12-18T01:40:00.250-03:30";
        QTest::newRow("three quarters east") << QByteArray("NPT-5:45") << "2026-12-18T10:55:00.250+05:45";
    }
    void localTimeReadsBack()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        const QByteArray saved = qgetenv("TZ");
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", zone);
        const auto restore = qScopeGuard([&] { hadZone ? qputenv("TZ", saved) : qunsetenv("TZ"); });
        const QDateTime moment = QDateTime::fromString("2026-12-18T05:10:00.250Z", Qt::ISODateWithMs).toLocalTime();
#ifdef Q_OS_WIN
        // Windows takes the zone from its own settings, not from TZ: only the machine's zone can be tried.
        if (moment.offsetFromUtc() != QDateTime::fromString(text, Qt::ISODateWithMs).offsetFromUtc())
            QSKIP("TZ does not set the zone on Windows");
#endif
        QCOMPARE(measure::ReadingTime(moment), text);
        QCOMPARE(QDateTime::fromString(text, Qt::ISODateWithMs).toMSecsSinceEpoch(), moment.toMSecsSinceEpoch());
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(QDateTime::fromString(measure::ReadingTime(now), Qt::ISODateWithMs).toMSecsSinceEpoch(),
                 now.toMSecsSinceEpoch());
    }

    // Titles once at the top of a new file, none when appending to a file that has lines already; each
    // batch is in the file as soon as append returns.
    void appendsBatches()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("log.csv");
        ReadingLog log(path, false);
        QVERIFY(log.append(At("2024-05-01T08:30:00.000"), {}));
        QCOMPARE(Read(path), Titles);
        QVERIFY(log.append(At("2024-05-01T08:30:01.000"), Group(2)));
        QCOMPARE(Read(path).count("\r\n"), 3);

        ReadingLog again(path, false);
        QVERIFY(again.append(At("2024-05-01T08:30:02.000"), Group(1, 0xBAD2)));
        const QStringList lines = Read(path).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.count(Titles.trimmed()), 1);
        QVERIFY(lines[3].endsWith(",1,2,1,47826,\"未接线\","));
    }

    void newFilePerDay()
    {
        QTemporaryDir dir;
        ReadingLog log(dir.filePath("cold room.test.csv"), true);
        QVERIFY(log.append(At("2024-05-01T23:59:59.900"), Group(1)));
        QVERIFY(log.append(At("2024-05-02T00:00:00.100"), Group(2)));
        QVERIFY(log.append(At("2024-05-02T00:00:01.100"), Group(1)));
        const QString first = Read(dir.filePath("cold room.test-2024-05-01.csv"));
        const QString second = Read(dir.filePath("cold room.test-2024-05-02.csv"));
        QCOMPARE(first.count("\r\n"), 2);
        QVERIFY(first.startsWith(Titles));
        QCOMPARE(second.count("\r\n"), 4);
        QVERIFY(second.startsWith(Titles));
        QVERIFY(second.contains("\"2024-05-02T00:00:00.100+08:00\""));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);

        QCOMPARE(ReadingLog("/x/log", true).fileFor(QDate(2024, 12, 31)), QString("/x/log-2024-12-31"));
        QCOMPARE(ReadingLog("/x/log.csv", false).fileFor(QDate(2024, 12, 31)), QString("/x/log.csv"));
    }

    // A log that can no longer be written says why, and what was written before stays whole.
    void failures_data()
    {
        QTest::addColumn<QString>("breakage");
        QTest::newRow("folder vanished") << "vanished";
        QTest::newRow("folder in the file's place") << "folder";
        QTest::newRow("read-only folder, next day's file") << "read-only";
        QTest::newRow("disk full") << "full";
    }
    void failures()
    {
        QFETCH(QString, breakage);
        QTemporaryDir dir;
        const QString folder = dir.filePath("logs");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/log.csv";
        if (breakage == "full" && !QFile::exists("/dev/full"))
            QSKIP("no /dev/full here");
        // The read-only folder lets the open file be appended to; a new day's file cannot be made.
        ReadingLog log(breakage == "full" ? QStringLiteral("/dev/full") : path, breakage == "read-only");
        if (breakage != "full")
            QVERIFY(log.append(At("2024-05-01T10:00:00.000"), Group(3)));
        const QString before = breakage == "read-only" ? Read(log.fileFor(QDate(2024, 5, 1))) : QString();

        if (breakage == "vanished") {
            QVERIFY(QDir(folder).removeRecursively());
        } else if (breakage == "folder") {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkpath(path));
        } else if (breakage == "read-only") {
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            QFile probe(folder + "/probe");
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("this user writes into read-only folders (root)");
            }
        }

        QString error;
        QVERIFY(!log.append(At("2024-05-02T10:00:01.000"), Group(160), &error));
        QVERIFY2(!error.isEmpty(), qPrintable(breakage));
        if (breakage == "read-only") {
            QCOMPARE(Read(log.fileFor(QDate(2024, 5, 1))), before);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    // Killed in the middle of its cycles, a logging process leaves every cycle it finished in the
    // file, and nothing but whole lines.
    void killedProcessKeepsFinishedCycles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("log.csv");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("READING_LOG_CHILD", path);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        int finished = 0;
        const auto readFinished = [&] {
            while (child.canReadLine())
                finished = child.readLine().trimmed().toInt();
        };
        while (finished < 20 && child.waitForReadyRead(5000))
            readFinished();
        child.kill();
        child.waitForFinished();
        readFinished();
        QVERIFY2(finished >= 20, "the child logged too few cycles");

        const QByteArray content = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        QVERIFY(content.endsWith("\r\n"));
        const qsizetype lines = content.count("\r\n") - 1;
        QCOMPARE(lines % 160, 0); // whole groups only
        QVERIFY2(lines >= qsizetype(finished) * 10 * 160, qPrintable(QString::number(lines)));
    }
};

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet("READING_LOG_CHILD"))
        return LogUntilKilled(qEnvironmentVariable("READING_LOG_CHILD"));
    QCoreApplication app(argc, argv);
    TestReadingLog test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_readinglog.moc"
