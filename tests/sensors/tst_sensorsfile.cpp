// sensors.csv (aliases and offsets, a mistake named with its line and the rest applied), the
// correction of values, the known stored lists and the replacement log.

#include "core/Language.h"
#include "measure/Decoding.h"
#include "sensors/KnownSerials.h"
#include "sensors/Replacements.h"
#include "sensors/SensorsFile.h"
#include "support/TestFiles.h"

#include <QTranslator>
#include <QtTest>

namespace {

const QString A = QStringLiteral("28 1C 7A 5B 06 00 00 75");
const QString B = QStringLiteral("28 5C EC 1E 0F 16 03 9A");

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSensorsFile : public QObject {
    Q_OBJECT
    const std::unique_ptr<QTranslator> m_english = core::LoadCompanionTranslator();

private slots:
    // The texts checked are the companion's, in English.
    void initTestCase() { QVERIFY(QCoreApplication::installTranslator(m_english.get())); }
    void goodFile()
    {
        const auto reading = sensors::ParseSensors("serial,alias,offset\r\n"
                                                   "28 1c 7a 5b 06 00 00 75,north wall 2 m,-0.30\r\n"
                                                   "# spare, not fitted yet\r\n"
                                                   "\r\n"
                                                   "285CEC1E0F16039A,\"door, left\",+1.5\r\n"
                                                   "28 AA 00 00 00 00 00 01,,\r\n",
                                                   "sensors.csv");
        QVERIFY2(reading.errors.isEmpty(), qPrintable(reading.errors.join('\n')));
        QCOMPARE(reading.sensors.size(), 3);
        QCOMPARE(reading.sensors[A].alias, QString("north wall 2 m"));
        QCOMPARE(reading.sensors[A].offsetHundredths, -30);
        QCOMPARE(reading.sensors[B].alias, QString("door, left"));
        QCOMPARE(reading.sensors[B].offsetHundredths, 150);
        QCOMPARE(reading.sensors["28 AA 00 00 00 00 00 01"].offsetHundredths, 0);
    }

    // Each bad line is named and left out; the lines around it apply.
    void badLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("error");
        QTest::newRow("serial too short") << QByteArray("28 1C 7A 5B 06 00 00,short,0") << "line 2: '28 1C 7A 5B 06 00 00' is no serial number";
        QTest::newRow("serial not hex") << QByteArray("28 1C 7A 5B 06 00 00 7G,x,0") << "is no serial number";
        QTest::newRow("duplicate serial") << QByteArray("28 5C EC 1E 0F 16 03 9A,again,0") << "line 2: 28 5C EC 1E 0F 16 03 9A is named on line 1 already";
        QTest::newRow("offset a word") << QByteArray("28 AA 00 00 00 00 00 01,x,warm") << "line 2: the offset 'warm' is no number";
        QTest::newRow("offset with a comma") << QByteArray("28 AA 00 00 00 00 00 01,x,\"0,5\"") << "the offset '0,5'";
        QTest::newRow("offset of three decimals") << QByteArray("28 AA 00 00 00 00 00 01,x,0.125") << "the offset '0.125'";
        QTest::newRow("offset beyond 100") << QByteArray("28 AA 00 00 00 00 00 01,x,150") << "the offset '150'";
        QTest::newRow("a fourth field") << QByteArray("28 AA 00 00 00 00 00 01,x,0,y") << "line 2: 4 fields";
    }
    void badLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, error);
        const auto reading = sensors::ParseSensors(B.toLatin1() + ",first,0.1\n" + line + "\n" + A.toLatin1() + ",last,-2",
                                                   "sensors.csv");
        QCOMPARE(reading.errors.size(), 1);
        QVERIFY2(reading.errors[0].startsWith("sensors.csv: line 2: "), qPrintable(reading.errors[0]));
        QVERIFY2(reading.errors[0].contains(error), qPrintable(reading.errors[0]));
        QCOMPARE(reading.sensors.size(), 2);
        QCOMPARE(reading.sensors[B].offsetHundredths, 10);
        QCOMPARE(reading.sensors[A].offsetHundredths, -200);
    }

    void noFile()
    {
        QTemporaryDir dir;
        const auto reading = sensors::ReadSensorsFile(dir.filePath("sensors.csv"));
        QVERIFY(reading.sensors.isEmpty());
        QVERIFY(reading.errors.isEmpty());
    }

    // reported = raw + offset, on the module's signed hundredths; fault words stay as they are.
    void corrections_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("text");
        QTest::newRow("a sensor reading high") << 2030 << -30 << "20.00";
        QTest::newRow("a sensor reading low") << 2000 << 25 << "20.25";
        QTest::newRow("across zero") << 65511 << 50 << "0.25"; // -0.25 + 0.50
        QTest::newRow("no offset") << 2250 << 0 << "22.50";
        QTest::newRow("not wired untouched") << 0xBAD2 << 500 << "未接线";
        QTest::newRow("not recognised untouched") << 0xB492 << -500 << "未识别";
    }
    void corrections()
    {
        QFETCH(int, raw);
        QFETCH(int, offset);
        QFETCH(QString, text);
        QCOMPARE(measure::CorrectedText(std::uint16_t(raw), offset), text);
        QCOMPARE(measure::CorrectedHundredths(std::uint16_t(raw), offset).has_value(), !text.startsWith(QChar(0x672A)));
    }

    void serialBytes()
    {
        QCOMPARE(sensors::SerialBytes("28 5c EC 1E 0F 16 03 9A"),
                 std::optional(serial::SerialNumber{0x28, 0x5C, 0xEC, 0x1E, 0x0F, 0x16, 0x03, 0x9A}));
        QCOMPARE(sensors::SerialBytes("285CEC1E0F16039A"), sensors::SerialBytes(B));
        QVERIFY(!sensors::SerialBytes("28 5C EC 1E 0F 16 03"));
        QVERIFY(!sensors::SerialBytes(""));
    }

    void offsetText()
    {
        QCOMPARE(sensors::OffsetText(-30), QString("-0.30"));
        QCOMPARE(sensors::OffsetText(150), QString("+1.50"));
        QCOMPARE(sensors::OffsetText(0), QString("0.00"));
    }

    // A longer read keeps positions a shorter one does not deliver; the file reads back the same.
    void knownSerials()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(sensors::KnownSerialsFileName);
        sensors::KnownSerials known(path);
        known.load();
        QVERIFY(known.list(1, 3).isEmpty());
        QVERIFY(known.refresh(1, 3, {A, B, A}));
        QVERIFY(known.refresh(1, 3, {B}));
        QVERIFY(known.refresh(7, 1, {A}));
        QCOMPARE(known.list(1, 3), (QStringList{B, B, A}));

        sensors::KnownSerials again(path);
        QStringList errors;
        again.load(&errors);
        QVERIFY(errors.isEmpty());
        QCOMPARE(again.list(1, 3), (QStringList{B, B, A}));
        QCOMPARE(again.at(7, 1, 1), A);
        QVERIFY(again.at(7, 1, 2).isEmpty());
    }

    void knownSerialsSkipDamage()
    {
        QTemporaryDir dir;
        const QString path = WriteTestFile(dir, "known-serials.csv",
                                           "address,channel,position,serial\r\n1,2,3,\"" + A.toLatin1()
                                               + "\"\r\n1,2,x,\"" + B.toLatin1() + "\"\r\n1,2,200,\"" + B.toLatin1() + "\"\r\n");
        sensors::KnownSerials known(path);
        QStringList errors;
        known.load(&errors);
        QCOMPARE(errors.size(), 2);
        QVERIFY(errors[0].contains("line 3"));
        QCOMPARE(known.list(1, 2), (QStringList{{}, {}, A}));
    }

    void knownSerialsUnwritable()
    {
        sensors::KnownSerials known(QStringLiteral("/nonexistent-folder/known-serials.csv"));
        QString error;
        QVERIFY(!known.refresh(1, 1, {A}, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(known.list(1, 1), QStringList{A}); // still known for this run
    }

    // A new file, and an empty one (made by hand or left by a full disk), both begin with the header.
    void replacementsAppend_data()
    {
        QTest::addColumn<bool>("emptyFileFirst");
        QTest::newRow("no file") << false;
        QTest::newRow("empty file") << true;
    }
    void replacementsAppend()
    {
        QFETCH(bool, emptyFileFirst);
        QTemporaryDir dir;
        const QString path = dir.filePath(sensors::ReplacementsFileName);
        if (emptyFileFirst) {
            QFile empty(path);
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        const QDateTime time(QDate(2026, 12, 18), QTime(9, 30), QTimeZone(3600));
        QVERIFY(sensors::AppendReplacement(path, {time, 1, 3, 7, A, B}));
        QVERIFY(sensors::AppendReplacement(path, {time, 1, 3, 8, QString(), A}));
        QCOMPARE(ReadAll(path), QByteArray("\"time\",\"module\",\"channel\",\"position\",\"old\",\"new\"\r\n"
                                           "\"2026-12-18T09:30:00.000+01:00\",1,3,7,\"" + A.toLatin1() + "\",\""
                                           + B.toLatin1() + "\"\r\n"
                                           "\"2026-12-18T09:30:00.000+01:00\",1,3,8,\"\",\"" + A.toLatin1() + "\"\r\n"));
    }

    // A file saved by an editor without its last line ending: the record still starts a line of its own.
    void replacementsAppendAfterAnUnendedLine()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(sensors::ReplacementsFileName);
        const QByteArray header = "\"time\",\"module\",\"channel\",\"position\",\"old\",\"new\"";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(header);
        file.close();
        const QDateTime time(QDate(2026, 12, 18), QTime(9, 30), QTimeZone(3600));
        QVERIFY(sensors::AppendReplacement(path, {time, 1, 3, 7, A, B}));
        QCOMPARE(ReadAll(path), header + "\r\n\"2026-12-18T09:30:00.000+01:00\",1,3,7,\"" + A.toLatin1() + "\",\""
                                    + B.toLatin1() + "\"\r\n");
    }
};

QTEST_GUILESS_MAIN(TestSensorsFile)
#include "tst_sensorsfile.moc"
