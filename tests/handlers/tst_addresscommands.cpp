#include "support/TestWindow.h"

#include "sim/SimulatedTransport.h"
#include "ui/StatusLamps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {
const char* const ChannelMessage = "请指定正确的模块及通道编号";

QStringList addressBoxes(TestWindow& w)
{
    return {w->txtCurrentAdd->text(), w->txtStationID->text(), w->txtObjStationID->text(), w->txtSta->text()};
}
} // namespace

class TestAddressCommands : public QObject {
    Q_OBJECT
private slots:
    void frames_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<QString>("present");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("frame");
        QTest::newRow("read") << false << "1" << "2" << "FA 25 02 00 00 01 99 FE";
        QTest::newRow("change 1 to 2") << true << "1" << "2" << "01 06 0B 00 00 02 0A 2F";
        QTest::newRow("present 2.9 is 2") << true << "2.9" << "2" << "02 06 0B 00 00 02 0A 1C";
        QTest::newRow("0 as typed") << true << "1" << "0" << "01 06 0B 00 00 00 8B EE";
        QTest::newRow("250 as typed") << true << "1" << "250" << "01 06 0B 00 00 FA 0B AD";
        QTest::newRow("255 as typed") << true << "1" << " 255 " << "01 06 0B 00 00 FF CB AE";
    }
    void frames()
    {
        QFETCH(bool, change);
        QFETCH(QString, present);
        QFETCH(QString, next);
        QFETCH(QString, frame);
        TestWindow w;
        w->Timer2->setEnabled(true);
        w->txtSetID[0]->setText(present);
        w->txtSetID[1]->setText(next);
        (change ? w->cmdChangeID : w->cmdReadAdd)->click();

        QCOMPARE(w.sentFrames(), QStringList{frame});
        QCOMPARE(w->txtCommand->text(), frame + ' ');
        QCOMPARE(w.state().PendingKind, qint16(change ? 15 : 16));
        // The whole answer, checksum included, before it is judged.
        QCOMPARE(w.state().ExpectedLength, qint16(7));
        QCOMPARE(w.comm()->RThreshold(), 7);
        QVERIFY(!w->Timer2->Enabled());
        QCOMPARE(w->grid.box(1, 0)->foreColor(), QColor(Qt::red));
        QVERIFY(w.dialogs.messages.isEmpty());
    }

    // The read-in panel's channel box guards both commands although neither frame carries it.
    void channelCheck_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("sent");
        QTest::newRow("0") << "0" << false;
        QTest::newRow("0.7") << "0.7" << false;
        QTest::newRow("5") << "5" << true;
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("1.9") << "1.9" << true;
    }
    void channelCheck()
    {
        QFETCH(QString, channel);
        QFETCH(bool, sent);
        for (bool change : {false, true}) {
            TestWindow w;
            w->txtObjChnid->setText(channel);
            (change ? w->cmdChangeID : w->cmdReadAdd)->click();
            QCOMPARE(w.line->sent.size(), sent ? 1 : 0);
            QCOMPARE(w.dialogs.texts(), sent ? QStringList() : QStringList{ChannelMessage});
            QCOMPARE(w.state().PendingKind, qint16(change ? 15 : 16));
            if (!sent) {
                QCOMPARE(w.dialogs.messages[0].title, ui::ApplicationTitle);
                QVERIFY(w.state().CommandText.isEmpty());
            }
        }
    }

    // A box that cannot give a byte stops the change before anything is touched.
    void refusedBoxes_data()
    {
        QTest::addColumn<QString>("present");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("named");
        QTest::newRow("present not a number") << "abc" << "2" << "将地址";
        QTest::newRow("present empty") << "" << "2" << "将地址";
        QTest::newRow("new address 256") << "1" << "256" << "改为";
        QTest::newRow("new address -1") << "1" << "-0.5" << "改为";
    }
    void refusedBoxes()
    {
        QFETCH(QString, present);
        QFETCH(QString, next);
        QFETCH(QString, named);
        TestWindow w;
        w->txtSetID[0]->setText(present);
        w->txtSetID[1]->setText(next);
        w->cmdChangeID->click();
        QVERIFY(w.line->sent.isEmpty());
        QCOMPARE(w.dialogs.messages.size(), 1);
        QVERIFY(w.dialogs.messages[0].text.contains(named));
        QCOMPARE(w.dialogs.messages[0].title, ui::ApplicationTitle);
        QCOMPARE(w.state().PendingKind, qint16(0));

        // A channel box that is no number is refused too, for both commands.
        TestWindow letters;
        letters->txtObjChnid->setText("x");
        letters->cmdReadAdd->click();
        QVERIFY(letters.line->sent.isEmpty());
        QVERIFY(letters.dialogs.messages[0].text.contains("通道号"));
    }

    void answers_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("fault"); // the line after the echo of a refused answer
        QTest::newRow("read address 12") << false << HexFrame("0C 25 02 0C 00") << "12" << "";
        QTest::newRow("read address 250") << false << HexFrame("FA 25 02 FA 00") << "250" << "";
        QTest::newRow("change to 1") << true << HexFrame("01 06 02 01 00") << "1" << "";
        QTest::newRow("change repeats the request") << true << HexBytes("01 06 0B 00 00 02 0A 2F") << "" << "校验错误";
        QTest::newRow("06 while reading") << false << HexFrame("01 06 02 01 00") << "" << "功能码不符";
        QTest::newRow("25 while changing") << true << HexFrame("01 25 02 0C 00") << "" << "功能码不符";
        QTest::newRow("change answered by another module") << true << HexFrame("09 06 02 01 00") << "" << "地址不符";
        QTest::newRow("exception answer") << false << HexFrame("FA A5 02 C1 23") << "" << "功能码不符";
    }
    void answers()
    {
        QFETCH(bool, change);
        QFETCH(QByteArray, answer);
        QFETCH(QString, shown);
        QFETCH(QString, fault);
        TestWindow w;
        w->txtSearchAdd->setText("7");
        w->txtInputAddid->setText("7");
        w->txtSetID[1]->setText("1");
        const QStringList before = addressBoxes(w);
        (change ? w->cmdChangeID : w->cmdReadAdd)->click();
        w.line->feed(answer);
        const QStringList after = shown.isEmpty() ? before : QStringList{shown, shown, shown, shown};
        QCOMPARE(addressBoxes(w), after);
        QCOMPARE(w->txtState->toPlainText(), " " + QString::fromLatin1(answer.left(w.state().ExpectedLength).toHex(' ').toUpper())
                                                 + (fault.isEmpty() ? QString() : "\n" + fault));
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgConnected);
        // Boxes of other panels are not the answer's business.
        QCOMPARE(w->txtSearchAdd->text(), QString("7"));
        QCOMPARE(w->txtInputAddid->text(), QString("7"));
        QCOMPARE(w->txtSetID[1]->text(), QString("1"));
    }

    // Answers cut short at every length, and odd bytes, never read past what arrived.
    void shortAnswers()
    {
        const QByteArray full = HexBytes("0C 25 02 0C 00 11 22");
        for (bool change : {false, true}) {
            TestWindow w;
            (change ? w->cmdChangeID : w->cmdReadAdd)->click();
            w.comm()->setRThreshold(1);
            for (int length = 1; length < 4; ++length) {
                w.line->feed(full.left(length));
                QCOMPARE(w->txtCurrentAdd->text(), QString("0"));
            }
            w.line->feed(HexBytes("01 06 0B"));
            QCOMPARE(w->txtCurrentAdd->text(), QString("0"));
        }
    }

    void againstTheSimulatedModule()
    {
        auto* line = new sim::SimulatedTransport;
        line->module().state().address = 7;
        TestWindow w(line);
        w->cmdReadAdd->click();
        QTRY_COMPARE(addressBoxes(w), (QStringList{"7", "7", "7", "7"}));
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgConnected);

        w->txtSetID[0]->setText("7");
        w->txtSetID[1]->setText("9");
        w->cmdChangeID->click();
        QTRY_COMPARE(addressBoxes(w), (QStringList{"9", "9", "9", "9"}));
        QCOMPARE(line->module().state().address, std::uint8_t(9));

        // The module now answers the wildcard read with its new address.
        w->txtCurrentAdd->setText("0");
        w->cmdReadAdd->click();
        QTRY_COMPARE(w->txtCurrentAdd->text(), QString("9"));
        QVERIFY(w.dialogs.messages.isEmpty());
    }
};

QTEST_MAIN(TestAddressCommands)
#include "tst_addresscommands.moc"
