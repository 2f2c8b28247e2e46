#include "support/TestWindow.h"

#include "sensors/ImportFile.h"
#include "ui/ObservationWindow.h"
#include "ui/StatusLamps.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {

// The serial number of position k in these tests: 28 k+1 ... with a distinct last byte.
QByteArray serialOf(int k)
{
    QByteArray bytes = HexBytes("28 00 64 1E 0F 16 03 00");
    bytes[1] = char(k + 1);
    bytes[7] = char(0x90 + k);
    return bytes;
}

QString serialTextOf(int k)
{
    return QString::fromLatin1(serialOf(k).toHex(' ').toUpper());
}

// The module's answer for positions 1 to n, with a checksum.
QByteArray answerFor(int n)
{
    QByteArray answer = HexBytes("01 22");
    answer.append(char(8 * n));
    for (int k = 0; k < n; ++k)
        answer += serialOf(k);
    return WithChecksum(answer);
}

} // namespace

class TestSerialReading : public QObject {
    Q_OBJECT
private slots:
    void request_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("frame");
        QTest::newRow("20 positions") << "01" << "01" << "20" << "01 22 02 01 00 14 A9 BA";
        QTest::newRow("none") << "1" << "1" << "0" << "01 22 02 01 00 00 A9 B5";
        QTest::newRow("fractions rounded down") << "1.9" << "1" << "5.9" << "01 22 02 01 00 05 69 B6";
        QTest::newRow("the most") << "1" << "1" << "65" << "01 22 02 01 00 41 69 85";
    }
    void request()
    {
        QFETCH(QString, address);
        QFETCH(QString, channel);
        QFETCH(QString, count);
        QFETCH(QString, frame);
        TestWindow w;
        w->Timer7->setEnabled(true);
        w->txtSta->setText(address);
        w->txtChnId->setText(channel);
        w->TXTsensorID->setText(count);
        w->txtObjChnid->setText("0"); // the reading makes no channel check
        w->grid.box(1, 0)->setForeColor(Qt::black);
        w->cmdReadSensorID->click();

        QCOMPARE(w.sentFrames(), QStringList{frame});
        const int n = HexBytes(frame.toLatin1())[5];
        QCOMPARE(w.state().PendingKind, qint16(3));
        QCOMPARE(w.state().ExpectedLength, qint16(8 * n + 5));
        QCOMPARE(w.comm()->RThreshold(), 8 * n + 5);
        QCOMPARE(w.comm()->InputLen(), 8 * n + 5);
        QVERIFY(!w->txtShowID->isHidden());
        QVERIFY(!w->Timer7->Enabled());
        QCOMPARE(w->grid.box(1, 0)->foreColor(), QColor(Qt::black));
        QVERIFY(w.dialogs.messages.isEmpty());
    }

    // No frame from a box that gives no byte, and never more positions than ReadSerials holds.
    void refused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("address not a number") << "txtSta" << "a1";
        QTest::newRow("channel 256") << "txtChnId" << "256";
        QTest::newRow("count negative") << "TXTsensorID" << "-1";
        QTest::newRow("66 positions") << "TXTsensorID" << "66";
        QTest::newRow("200 positions") << "TXTsensorID" << "200";
    }
    void refused()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        TestWindow w;
        auto* edit = w->findChild<QLineEdit*>(box);
        edit->setText(text);
        w->cmdReadSensorID->click();
        QVERIFY(w.line->sent.isEmpty());
        QCOMPARE(w.dialogs.messages.size(), 1);
        QVERIFY(w.dialogs.messages[0].text.contains(edit->accessibleName()));
        QVERIFY(w.dialogs.messages[0].text.contains(text));
        if (box == "TXTsensorID" && text.toInt() > 65)
            QVERIFY(w.dialogs.messages[0].text.contains("65"));
        QCOMPARE(w.comm()->RThreshold(), 1); // the control was left as the port opening set it
    }

    void twentyPositions()
    {
        TestWindow w;
        w->txtSta->setText("1");
        w->txtChnId->setText("01");
        w->TXTsensorID->setText("20");
        w->cmdReadSensorID->click();
        w.line->feed(answerFor(20));

        QString expected = "01#设备,通道01下：\r\n20\r\n";
        QString numbers = "  \r\n\r\n";
        for (int k = 0; k < 20; ++k) {
            expected += '"' + serialTextOf(k) + "\"\r\n";
            numbers += QString("%1\r\n").arg(k + 1, 2, 10, QChar('0'));
            QCOMPARE(w.state().ReadSerials[k], serialTextOf(k));
        }
        ui::ObservationWindow sn(w->txtSn);
        QCOMPARE(sn.Text(), expected);
        QCOMPARE(ui::ObservationWindow(w->txtShowID).Text(), numbers);
        for (int offset : {0, 11, 14, 20, sn.Length() - 3}) {
            QCOMPARE(sn.ColorAt(offset), QColor(Qt::black));
            QVERIFY(!sn.BoldAt(offset));
        }
        QVERIFY(w.state().ReadSerials[20].isEmpty());
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgConnected);
    }

    // The answer is read with the boxes as they are when it comes.
    void boxesChangedAfterSending()
    {
        TestWindow w;
        w->TXTsensorID->setText("5");
        w->cmdReadSensorID->click();
        w.state().ReadSerials[5] = "earlier";
        w->TXTsensorID->setText("20");
        w->txtSta->setText("12");
        w->txtChnId->setText("x");
        w.line->feed(answerFor(5) + answerFor(3)); // the second answer is dropped

        QString expected = "12#设备,通道x下：\r\n20\r\n";
        for (int k = 0; k < 5; ++k)
            expected += '"' + serialTextOf(k) + "\"\r\n";
        expected += "\"" + QString::fromLatin1(answerFor(5).right(2).toHex(' ').toUpper());
        QCOMPARE(ui::ObservationWindow(w->txtSn).Text(), expected);
        QVERIFY(ui::ObservationWindow(w->txtShowID).Text().endsWith("05\r\n06\r\n"));
        QCOMPARE(w.state().ReadSerials[4], serialTextOf(4));
        QCOMPARE(w.state().ReadSerials[5], QString("earlier"));
    }

    void earlyStopSkipsTheGreenLamp()
    {
        TestWindow w;
        w->TXTsensorID->setText("1");
        w->cmdReadSensorID->click();
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgConnected);
        ui::BringToFront(w->ImgYellow);
        w->TXTsensorID->setText("3");
        w.line->feed(answerFor(1));
        QCOMPARE(ui::FrontLamp(w->Picture2), w->ImgYellow);

        w->TXTsensorID->setText("1");
        w.line->feed(answerFor(1));
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgConnected);
    }

    void noPositions()
    {
        TestWindow w;
        w->TXTsensorID->setText("0");
        w->cmdReadSensorID->click();
        QCOMPARE(w.state().ExpectedLength, qint16(5));
        w.line->feed(HexFrame("01 22 00"));
        QCOMPARE(ui::ObservationWindow(w->txtSn).Text(), QString("01#设备,通道01下：\r\n0\r\n"));
        QCOMPARE(w->txtShowID->toPlainText(), QString("  \n\n"));
    }

    // A box raised beyond the table after sending never lists, or stores, past 65 positions.
    void answersOfAnyLength()
    {
        TestWindow w;
        w->TXTsensorID->setText("65");
        w->cmdReadSensorID->click();
        w->TXTsensorID->setText("255");
        w.comm()->setRThreshold(1);
        const QByteArray full = answerFor(65);
        for (int length = 1; length <= full.size(); length += 7) {
            w.line->feed(full.left(length));
            QVERIFY(ui::ObservationWindow(w->txtSn).Text().startsWith("01#设备,通道01下："));
        }
        w.line->feed(full);
        QCOMPARE(w.state().ReadSerials[64], serialTextOf(64));
        QCOMPARE(w->txtSn->document()->blockCount(), 2 + 65 + 1);
    }

    void save_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("countLine");
        QTest::addColumn<int>("entries");
        QTest::newRow("two") << "2" << "list" << "list.txt" << 2 << 2;
        QTest::newRow("name with .txt") << "2" << "a.txt" << "a.txt" << 2 << 2;
        QTest::newRow("upper-case suffix") << "2" << "a.TXT" << "a.TXT.txt" << 2 << 2;
        QTest::newRow("2.5") << "2.5" << "a" << "a.txt" << 2 << 2;
        QTest::newRow("3.5") << "3.5" << "a" << "a.txt" << 3 << 4;
        QTest::newRow("none") << "0" << "a" << "a.txt" << 0 << 0;
        QTest::newRow("all 65") << "65" << "a" << "a.txt" << 65 << 65;
    }
    void save()
    {
        QFETCH(QString, count);
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(int, countLine);
        QFETCH(int, entries);
        TestWindow w;
        w->TXTsensorID->setText("3");
        w->cmdReadSensorID->click();
        w.line->feed(answerFor(3));
        w->Timer2->setEnabled(true);
        w->TXTsensorID->setText(count);
        QDir(w.dir.path()).mkdir("txt");
        w.dialogs.fileAnswers = {w.path("txt/" + chosen)};
        w->cmdSaveSn->click();

        QVERIFY(!w->Timer2->Enabled());
        QCOMPARE(w.dialogs.fileRequests.size(), 1);
        QCOMPARE(w.dialogs.fileRequests[0].filter, QString("txt|*.txt"));
        QCOMPARE(QDir::cleanPath(w.dialogs.fileRequests[0].initialFolder), QDir::cleanPath(w.path("txt")));
        QVERIFY(w.dialogs.fileRequests[0].initialFolder.endsWith("txt/"));
        QVERIFY(w.dialogs.messages.isEmpty());
        QCOMPARE(QDir(w.path("txt")).entryList(QDir::Files), QStringList{written});

        QByteArray expected = QByteArray::number(countLine) + "\r\n";
        for (int k = 0; k < entries; ++k)
            expected += '"' + (k < 3 ? serialTextOf(k).toLatin1() : QByteArray()) + "\"\r\n";
        const QByteArray file = w.readFile("txt/" + written);
        QCOMPARE(file, expected);

        // The import reads it back: the count, then the entries in order.
        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        const sensors::ImportReading reading = sensors::ReadImportFile(&buffer);
        QCOMPARE(reading.count, std::optional<qint16>(qint16(countLine)));
        // Positions never read are saved empty, and the import stops at an empty entry.
        if (countLine == entries && entries <= 3) {
            QCOMPARE(reading.fault, sensors::ImportFault::None);
            QCOMPARE(reading.entries.size(), entries);
            for (int k = 0; k < 3 && k < entries; ++k)
                QCOMPARE(reading.entries[k].text, w.state().ReadSerials[k]);
        }
    }

    void saveRefusedOrFailed()
    {
        TestWindow w;
        // Cancel: nothing is written anywhere.
        const QStringList before = QDir(w.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        w->cmdSaveSn->click();
        QCOMPARE(w.dialogs.fileRequests.size(), 1);
        QCOMPARE(QDir(w.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QVERIFY(w.dialogs.messages.isEmpty());

        // More positions than the table holds, or no number: refused before the dialog.
        for (const char* count : {"66", "65.5", "-1", "many"}) {
            w->TXTsensorID->setText(count);
            w.dialogs.fileAnswers = {w.path("big")};
            w->cmdSaveSn->click();
            QCOMPARE(w.dialogs.fileRequests.size(), 1);
            QVERIFY(w.dialogs.messages.last().text.contains("读取总数"));
            QVERIFY(!QFile::exists(w.path("big.txt")));
        }

        // A folder that does not exist: a message with the application title, no file.
        w->TXTsensorID->setText("2");
        w.dialogs.messages.clear();
        w.dialogs.fileAnswers = {w.path("missing/list")};
        w->cmdSaveSn->click();
        QCOMPARE(w.dialogs.messages.size(), 1);
        QCOMPARE(w.dialogs.messages[0].title, ui::ApplicationTitle);
        QVERIFY(w.dialogs.messages[0].text.contains("list.txt"));
        QVERIFY(!QDir(w.path("missing")).exists());
    }

    void clear()
    {
        TestWindow w;
        w->TXTsensorID->setText("2");
        w->cmdReadSensorID->click();
        w.line->feed(answerFor(2));
        const QString numbers = w->txtShowID->toPlainText();
        w->cmdClearSn->click();
        QVERIFY(w->txtSn->toPlainText().isEmpty());
        QCOMPARE(w->txtShowID->toPlainText(), numbers);
        QCOMPARE(w.state().ReadSerials[1], serialTextOf(1));
    }
};

QTEST_MAIN(TestSerialReading)
#include "tst_serialreading.moc"
