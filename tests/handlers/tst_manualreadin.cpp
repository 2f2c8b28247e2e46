#include "support/TestWindow.h"

#include "ui/ObservationWindow.h"
#include "ui/StatusLamps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

class TestManualReadIn : public QObject {
    Q_OBJECT
private slots:
    void request_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("next");
        QTest::newRow("position 5") << "5" << "01 22 01 01 05 04 AB 62" << "6";
        QTest::newRow("last position") << "40" << "01 22 01 01 28 04 B6 32" << "1";
        QTest::newRow("beyond the last") << "41.5" << "01 22 01 01 29 04 B7 A2" << "1";
        QTest::newRow("fraction") << "1.5" << "01 22 01 01 01 04 A9 A2" << "2.5";
    }
    void request()
    {
        QFETCH(QString, position);
        QFETCH(QString, frame);
        QFETCH(QString, next);
        TestWindow w; // 40 sensors per channel
        w->txtShowID->show();
        w->Timer7->setEnabled(true);
        w->txtSensorReadID->setText(position);
        w->cmdAutoInput->click();

        QCOMPARE(w.sentFrames(), QStringList{frame});
        QCOMPARE(w->txtSensorReadID->text(), next);
        QCOMPARE(w.state().PendingKind, qint16(2));
        QCOMPARE(w.state().ExpectedLength, qint16(13));
        QCOMPARE(w.state().ThresholdCount, qint16(13));
        QCOMPARE(w.comm()->RThreshold(), 13);
        QVERIFY(w->txtShowID->isHidden());
        QVERIFY(!w->Timer7->Enabled());
        QCOMPARE(w->grid.box(1, 39)->foreColor(), QColor(Qt::red));
    }

    // The position moves on only when the request was built.
    void stoppedOrNotSent()
    {
        for (const char* channel : {"0", "0.7"}) {
            TestWindow w;
            w->txtObjChnid->setText(channel);
            w->txtSensorReadID->setText("5");
            w->cmdAutoInput->click();
            QVERIFY(w.line->sent.isEmpty());
            QCOMPARE(w.dialogs.texts(), QStringList{"请指定正确的模块及通道编号"});
            QCOMPARE(w->txtSensorReadID->text(), QString("5"));
        }
        for (const char* box : {"txtObjStationID", "txtObjChnid", "txtSensorReadID"}) {
            TestWindow w;
            w->findChild<QLineEdit*>(box)->setText("-1");
            w->cmdAutoInput->click();
            QVERIFY(w.line->sent.isEmpty());
            QVERIFY(w.dialogs.messages[0].text.contains(w->findChild<QLineEdit*>(box)->accessibleName()));
            QCOMPARE(w->txtSensorReadID->text(), QString(box == QString("txtSensorReadID") ? "-1" : "1"));
        }

        TestWindow closed;
        closed.comm()->setPortOpen(false);
        closed->cmdAutoInput->click();
        QVERIFY(closed.line->sent.isEmpty());
        QCOMPARE(ui::FrontLamp(closed->Picture2), closed->imgNotConnected);
        QCOMPARE(closed->txtSensorReadID->text(), QString("2"));
    }

    void answer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("recognised") << HexFrame("01 22 08 28 1C 7A 5B 06 00 00 75") << "识别  [成功]"
                                    << "28 1C 7A 5B 06 00 00 75" << QColor(0, 0, 255);
        QTest::newRow("not recognised") << HexFrame("01 22 08 00 1C 7A 5B 06 00 00 75") << "识别  [失败]"
                                        << "00 1C 7A 5B 06 00 00 75" << QColor(255, 0, 0);
    }
    void answer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        QFETCH(QString, serial);
        QFETCH(QColor, colour);
        TestWindow w;
        w->txtSensorReadID->setText("5");
        w->cmdAutoInput->click();
        w.line->feed(answer);

        // The result names the position that was read in, not the one the box moved on to.
        ui::ObservationWindow sn(w->txtSn);
        const QString text = "01#设备下：\r\n通道 01 编号05 ->序列号：" + result + "\r\n\"" + serial + "\"\r\n";
        QCOMPARE(sn.Text(), text);
        for (int offset = 0; offset < 7; ++offset) {
            QCOMPARE(sn.ColorAt(offset), QColor(Qt::black));
            QVERIFY(!sn.BoldAt(offset));
        }
        for (int offset : {9, 20, sn.Length() - 3}) {
            QCOMPARE(sn.ColorAt(offset), colour);
            QVERIFY(sn.BoldAt(offset));
        }
        QVERIFY(w.state().ReadSerials[0].isEmpty());
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgConnected);
    }

    // An answer cut short at any length is refused whole: none of its serial-number bytes are shown,
    // and the failure line says why. Only the whole answer is recognised.
    void answersOfAnyLength()
    {
        TestWindow w;
        w->cmdAutoInput->click();
        w.comm()->setRThreshold(1);
        const QByteArray full = HexFrame("01 22 08 28 1C 7A 5B 06 00 00 75");
        for (int length = 1; length <= full.size(); ++length) {
            w.line->feed(full.left(length));
            const QString text = ui::ObservationWindow(w->txtSn).Text();
            const bool whole = length == full.size();
            qDebug() << length << text << w->txtState->toPlainText();
            QVERIFY2(text.endsWith(whole ? "识别  [成功]\r\n\"28 1C 7A 5B 06 00 00 75\"\r\n" : "识别  [失败]\r\n长度不符\r\n"),
                     qPrintable(text));
        }
    }
};

QTEST_MAIN(TestManualReadIn)
#include "tst_manualreadin.moc"
