#include "handlers/RequestSequence.h"
#include "serial/PauseMs.h"
#include "support/TestWindow.h"
#include "ui/StatusLamps.h"

#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>

using namespace serial;

namespace {

handlers::Command addressRead()
{
    handlers::Command r;
    r.pendingKind = handlers::PendingKinds::ReadAddress;
    r.request = ReadAddressRequest();
    r.channelCheck = true;
    r.receiveThreshold = 6;
    return r;
}

} // namespace

class TestRequestSequence : public QObject {
    Q_OBJECT
private slots:
    void openPortSends()
    {
        TestWindow w;
        w->Timer2->setInterval(1000);
        w->Timer2->setEnabled(true);
        w->txtState->setPlainText("old");
        QVERIFY(handlers::SendRequest(w.context(), addressRead()));
        QCOMPARE(w.sentFrames(), QStringList{"FA 25 02 00 00 01 99 FE"});
        QCOMPARE(w->txtCommand->text(), QString("FA 25 02 00 00 01 99 FE "));
        QCOMPARE(w.state().CommandText, QString("FA 25 02 00 00 01 99 FE "));
        QCOMPARE(w->txtState->toPlainText(), handlers::WaitingText());
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgConnected);
        QCOMPARE(w.state().PendingKind, handlers::PendingKinds::ReadAddress);
        QCOMPARE(w.state().ExpectedLength, qint16(7));
        QCOMPARE(w.state().ThresholdCount, qint16(7));
        QCOMPARE(w.comm()->RThreshold(), 6);
        QVERIFY(!w->Timer2->Enabled());
        QCOMPARE(w->grid.box(1, 0)->foreColor(), QColor(Qt::red));
        QCOMPARE(w->grid.box(1, 39)->foreColor(), QColor(Qt::red));
        QCOMPARE(w->grid.box(2, 0)->foreColor(), QColor(Qt::black));
    }

    // Nothing goes out; the frame is shown and the status box says the port is not open.
    void closedPortShowsTheFrameAndSaysSo()
    {
        TestWindow w;
        w.comm()->setPortOpen(false);
        QVERIFY(handlers::SendRequest(w.context(), addressRead()));
        QVERIFY(w.line->sent.isEmpty());
        QCOMPARE(w->txtCommand->text(), QString("FA 25 02 00 00 01 99 FE "));
        QVERIFY2(w->txtState->toPlainText().startsWith("端口未打开：COM4"), qPrintable(w->txtState->toPlainText()));
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgNotConnected);
        QVERIFY(w.dialogs.messages.isEmpty());
    }

    void channelCheck_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("message");
        QTest::newRow("0") << "0" << false << "请指定正确的模块及通道编号";
        QTest::newRow("0.7") << "0.7" << false << "请指定正确的模块及通道编号";
        QTest::newRow("1.9") << "1.9" << true << "";
        QTest::newRow("-1") << "-1" << true << "";
        QTest::newRow("letters") << "x" << false << "“写传感器序列号 - 通道号”中的“x”不是数，命令未发送。";
    }
    void channelCheck()
    {
        QFETCH(QString, channel);
        QFETCH(bool, sent);
        QFETCH(QString, message);
        TestWindow w;
        w->txtObjChnid->setText(channel);
        QCOMPARE(handlers::SendRequest(w.context(), addressRead()), sent);
        QCOMPARE(w.line->sent.size(), sent ? 1 : 0);
        QCOMPARE(w.dialogs.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        if (!sent) {
            QCOMPARE(w.dialogs.messages.first().title, ui::ApplicationTitle);
            QCOMPARE(w.state().PendingKind, handlers::PendingKinds::ReadAddress);
            QVERIFY(w.state().CommandText.isEmpty());
        }
    }

    void boxBytesAreRefusedWithTheBoxNamed()
    {
        TestWindow w;
        w->txtSetID[1]->setText("256");
        QVERIFY(!handlers::ByteFromBox(w.context(), w->txtSetID[1], handlers::Rounding::IntegerPart));
        QCOMPARE(w.dialogs.texts(), QStringList{"“设备ID修改操作(子功能号0x0B ) - 改为”中的“256”不是 0 到 255 之间的数，命令未发送。"});
        w->txtSetID[1]->setText("2.9");
        QCOMPARE(handlers::ByteFromBox(w.context(), w->txtSetID[1], handlers::Rounding::IntegerPart), std::optional<std::uint8_t>(2));
    }

    void receiveEventRunsInsideThePause()
    {
        TestWindow w;
        handlers::SendRequest(w.context(), addressRead());
        QTimer::singleShot(20, w.line, [&] { w.line->feed(HexFrame("0C 25 02 0C 00")); });
        PauseMs(100);
        QCOMPARE(w->txtState->toPlainText(), QString(" 0C 25 02 0C 00 9B CD"));
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgConnected);
    }
};

QTEST_MAIN(TestRequestSequence)
#include "tst_requestsequence.moc"
