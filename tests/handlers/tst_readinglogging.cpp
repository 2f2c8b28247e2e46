#include "handlers/Measurement.h"
#include "handlers/ReadingLogging.h"
#include "sim/SimulatedTransport.h"
#include "support/TestWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Group 3 of two sensors: 25.00 and not wired.
const QByteArray Answer = HexBytes("02 03 04 09 C4 BA D2 00 00");

void Decode(TestWindow& w, const QByteArray& answer, int group)
{
    w.handlers().measurement.DoData(serial::Bytes(answer.begin(), answer.end()), group, 2);
}

QStringList Lines(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
}

} // namespace

class TestReadingLogging : public QObject {
    Q_OBJECT
private slots:
    // Down: every decoded group goes into the chosen file at once; up: nothing more does.
    void logsWhileDown()
    {
        TestWindow w("4,9600\r\n", "2,4,2,1\r\n");
        const QString path = w.path("cold room.csv");
        w.dialogs.fileAnswers = {path};
        w->chkLogDaily->setChecked(false);
        w->cmdLog->click();
        QVERIFY(w->cmdLog->isChecked());
        QVERIFY(!w->chkLogDaily->isEnabled());
        QVERIFY(w.dialogs.fileRequests[0].flags & ui::FileDialogFlags::AppendsToFile);
        QCOMPARE(Lines(path).size(), 1); // the titles, written when the file was chosen

        Decode(w, Answer, 3);
        QStringList lines = Lines(path);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[1].endsWith(",2,3,1,2500,\"25.00\",25.00"), qPrintable(lines[1]));
        QVERIFY2(lines[2].endsWith(",2,3,2,47826,\"未接线\","), qPrintable(lines[2]));
        Decode(w, Answer, 11); // no such group: nothing shown, nothing logged
        QCOMPARE(Lines(path).size(), 3);

        w->cmdLog->click();
        QVERIFY(!w->cmdLog->isChecked());
        QVERIFY(w->chkLogDaily->isEnabled());
        Decode(w, Answer, 3);
        QCOMPARE(Lines(path).size(), 3);
        QVERIFY(w.dialogs.messages.isEmpty());
    }

    // With "每天新文件", the readings after midnight go into a file of their own.
    void dailyFiles()
    {
        TestWindow w("4,9600\r\n", "2,4,2,1\r\n");
        QDateTime now(QDate(2024, 5, 1), QTime(23, 59, 59, 900));
        w.handlers().readingLogging.setClock([&] { return now; });
        w.dialogs.fileAnswers = {w.path("log.csv")};
        w->chkLogDaily->setChecked(true);
        w->cmdLog->click();
        Decode(w, Answer, 1);
        now = now.addMSecs(200);
        Decode(w, Answer, 2);
        QCOMPARE(Lines(w.path("log-2024-05-01.csv")).size(), 3);
        const QStringList second = Lines(w.path("log-2024-05-02.csv"));
        QCOMPARE(second.size(), 3);
        QVERIFY(second[1].startsWith("\"2024-05-02T00:00:00.100"));
        QVERIFY(second[1].contains(",2,2,1,2500,"));
    }

    // Cancelled, or a file that cannot be written from the start: the button comes back up.
    void notStarted_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("message");
        QTest::newRow("cancelled") << QString() << false;
        QTest::newRow("no such folder") << "missing/log.csv" << true;
        QTest::newRow("a folder") << "." << true;
    }
    void notStarted()
    {
        QFETCH(QString, file);
        QFETCH(bool, message);
        TestWindow w("4,9600\r\n", "2,4,2,1\r\n");
        if (!file.isEmpty())
            w.dialogs.fileAnswers = {w.path(file)};
        w->cmdLog->click();
        QVERIFY(!w->cmdLog->isChecked());
        QVERIFY(!w.handlers().readingLogging.log());
        QCOMPARE(w.dialogs.messages.size(), message ? 1 : 0);
        Decode(w, Answer, 3);
        QCOMPARE(w->grid.box(3, 0)->text(), QString("25.00"));
    }

    // The folder of the log vanishes while the all-channel cycle runs on the simulated module: one
    // message, the logging stops, the cycle goes on filling the grid.
    void vanishedFolderStopsTheLogNotTheCycle()
    {
        TestWindow w(new sim::SimulatedTransport, "4,9600\r\n", "1,2,4,1\r\n");
        QVERIFY(QDir(w.dir.path()).mkpath("logs"));
        const QString path = w.path("logs/log.csv");
        w.dialogs.fileAnswers = {path};
        w->cmdLog->click();
        int decoded = 0;
        connect(&w.handlers().measurement, &handlers::Measurement::groupDecoded, [&] { ++decoded; });
        w->txtTimerSet[1]->setText("50");
        w->CmdReadDataCircle->click();
        QTRY_VERIFY_WITH_TIMEOUT(decoded >= 2, 5000);
        QTRY_COMPARE(Lines(path).size(), 1 + decoded * 4);

        QVERIFY(QDir(w.path("logs")).removeRecursively());
        const int before = decoded;
        QTRY_VERIFY_WITH_TIMEOUT(decoded >= before + 4, 8000);
        QVERIFY(w->Timer7->isTicking());
        w->cmdStopCircle->click();
        QCOMPARE(w.dialogs.messages.size(), 1);
        QVERIFY2(w.dialogs.messages[0].text.contains("log.csv"), qPrintable(w.dialogs.messages[0].text));
        QVERIFY(!w->cmdLog->isChecked());
        QCOMPARE(w->grid.box(2, 3)->foreColor(), QColor(Qt::black));
    }
};

QTEST_MAIN(TestReadingLogging)
#include "tst_readinglogging.moc"
