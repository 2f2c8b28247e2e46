#include "support/TestWindow.h"

#include "ui/ObservationWindow.h"
#include "ui/StatusLamps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

class TestSerialSearch : public QObject {
    Q_OBJECT
private slots:
    void request_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QString>("frame");
        QTest::newRow("one channel") << "1" << "1" << "1" << "01 06 0C 01 01 01 1B 0A 00";
        QTest::newRow("halves to even") << "2.5" << "2.5" << "3.5" << "02 06 0C 02 01 04 2B 3A 00";
        QTest::newRow("no channel") << "1" << "01" << "0" << "01 06 0C 01 01 00 DA CA 00";
    }
    void request()
    {
        QFETCH(QString, address);
        QFETCH(QString, channel);
        QFETCH(QString, channels);
        QFETCH(QString, frame);
        TestWindow w;
        w->txtShowID->show();
        w->Timer2->setEnabled(true);
        w->txtSearchAdd->setText(address);
        w->txtSearchChannel->setText(channel);
        w->txtSearchNum->setText(channels);
        w->cmdAutoSearch->click();

        QCOMPARE(w.sentFrames(), QStringList{frame});
        // The 0x00 after the checksum goes out but is not shown.
        QCOMPARE(w->txtCommand->text(), frame.left(23) + ' ');
        const int count = HexBytes(frame.toLatin1())[5];
        QCOMPARE(w.state().PendingKind, qint16(10));
        QCOMPARE(w.state().ExpectedLength, qint16(count + 5));
        QCOMPARE(w.state().ThresholdCount, qint16(count + 5));
        QCOMPARE(w.comm()->RThreshold(), count + 5);
        QVERIFY(w->txtShowID->isHidden());
        QVERIFY(!w->Timer2->Enabled());
        QCOMPARE(w->grid.box(1, 0)->foreColor(), QColor(Qt::red));
    }

    void channelCheckAndRefusals_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("read-in channel 0") << "txtObjChnid" << "0" << "请指定正确的模块及通道编号";
        QTest::newRow("read-in channel 0.7") << "txtObjChnid" << "0.7" << "请指定正确的模块及通道编号";
        QTest::newRow("read-in channel -1") << "txtObjChnid" << "-1" << "";
        QTest::newRow("address no number") << "txtSearchAdd" << "?" << "地址";
        QTest::newRow("channel 255.5") << "txtSearchChannel" << "255.5" << "通道号";
        QTest::newRow("count -0.6") << "txtSearchNum" << "-0.6" << "通道数";
    }
    void channelCheckAndRefusals()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TestWindow w;
        w->findChild<QLineEdit*>(box)->setText(text);
        w->cmdAutoSearch->click();
        QCOMPARE(w.line->sent.size(), message.isEmpty() ? 1 : 0);
        QCOMPARE(w.dialogs.messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QVERIFY(w.dialogs.messages[0].text.contains(message));
            QCOMPARE(w.dialogs.messages[0].title, ui::ApplicationTitle);
        }
    }

    void answer_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("three channels") << "1" << "1" << "3" << HexFrame("01 06 03 05 00 0C")
                                        << "01#设备下：\r\n通道1 发现传感器个数为：05\r\n通道2 发现传感器个数为：00\r\n"
                                           "通道3 发现传感器个数为：12\r\n";
        QTest::newRow("from channel 9") << "12" << "09" << "3" << HexFrame("0C 06 03 01 02 03")
                                        << "12#设备下：\r\n通道9 发现传感器个数为：01\r\n通道10 发现传感器个数为：02\r\n"
                                           "通道11 发现传感器个数为：03\r\n";
        QTest::newRow("no channel") << "1" << "1" << "0" << HexFrame("01 06 00") << "01#设备下：\r\n";
    }
    void answer()
    {
        QFETCH(QString, address);
        QFETCH(QString, channel);
        QFETCH(QString, channels);
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        TestWindow w;
        w->txtSearchAdd->setText(address);
        w->txtSearchChannel->setText(channel);
        w->txtSearchNum->setText(channels);
        w->cmdAutoSearch->click();
        w.line->feed(answer);

        ui::ObservationWindow sn(w->txtSn);
        QCOMPARE(sn.Text(), text);
        for (int offset = 0; offset < 7; ++offset) {
            QCOMPARE(sn.ColorAt(offset), QColor(Qt::black));
            QVERIFY(sn.BoldAt(offset));
        }
        for (int offset = 9; offset < sn.Length(); ++offset) {
            if (sn.Text()[offset] == '\r' || sn.Text()[offset] == '\n')
                continue;
            QCOMPARE(sn.ColorAt(offset), QColor(0, 0, 255));
            QVERIFY(!sn.BoldAt(offset));
        }
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgConnected);
    }

    // An answer cut short is refused whole; with the boxes raised after sending, the whole answer
    // still lists only the counts that were asked for, never the checksum.
    void answersOfAnyLength()
    {
        TestWindow w;
        w->txtSearchNum->setText("2");
        w->cmdAutoSearch->click();
        w->txtSearchNum->setText("200");
        w.comm()->setRThreshold(1);
        const QByteArray full = HexFrame("01 06 02 04 07");
        for (int length = 1; length < full.size(); ++length) {
            w.line->feed(full.left(length));
            QCOMPARE(ui::ObservationWindow(w->txtSn).Text(), QString("01#设备下：\r\n长度不符\r\n"));
        }
        w.line->feed(full);
        QCOMPARE(ui::ObservationWindow(w->txtSn).Text(),
                 QString("01#设备下：\r\n通道1 发现传感器个数为：04\r\n通道2 发现传感器个数为：07\r\n"));

        w->txtSearchChannel->setText("first");
        w.line->feed(full);
        QCOMPARE(ui::ObservationWindow(w->txtSn).Text(), QString("01#设备下：\r\n"));
    }
};

QTEST_MAIN(TestSerialSearch)
#include "tst_serialsearch.moc"
