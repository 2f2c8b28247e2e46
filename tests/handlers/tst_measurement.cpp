#include "handlers/AppState.h"
#include "handlers/Measurement.h"
#include "handlers/RequestSequence.h"
#include "serial/Frame.h"
#include "sim/SimulatedTransport.h"
#include "support/ScriptedDialogs.h"
#include "support/TestWindow.h"
#include "ui/StatusLamps.h"
#include "window/WindowHandlers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>
#include <random>

namespace {

// Address 2, four channels of two sensors: the panel then holds the design frame 02 03 04 01 00 02.
const QByteArray FourChannelsOfTwo = "2,4,2,1\r\n";

const QByteArray DesignAnswer = HexFrame("02 03 04 09 C4 BA D2"); // 25.00 and not wired

handlers::Measurement& Measure(TestWindow& w)
{
    return w.handlers().measurement;
}

QStringList GroupTexts(TestWindow& w, int group)
{
    QStringList texts;
    for (ui::GridItem* box : w->grid.FrameShow[std::size_t(group - 1)]->boxes())
        texts << box->text();
    return texts;
}

// "K" for black, "R" for red, one letter per box.
QString GroupColors(TestWindow& w, int group)
{
    QString colors;
    for (ui::GridItem* box : w->grid.FrameShow[std::size_t(group - 1)]->boxes())
        colors += box->foreColor() == Qt::black ? 'K' : box->foreColor() == Qt::red ? 'R' : '?';
    return colors;
}

void FillGroup(TestWindow& w, int group, const QString& text)
{
    for (ui::GridItem* box : w->grid.FrameShow[std::size_t(group - 1)]->boxes()) {
        box->setText(text);
        box->setForeColor(Qt::black);
    }
}

// Delivers bytes on the line after `ms`, while a read waits.
void FeedAfter(TestWindow& w, int ms, const QByteArray& bytes)
{
    QTimer::singleShot(ms, w.line, [line = w.line, bytes] { line->feed(bytes); });
}

} // namespace

class TestMeasurement : public QObject {
    Q_OBJECT
private slots:
    // The design panel: one frame, its answer decoded into group 4 during the wait, and every later
    // answer of that length decoded into the group the channel box names when it arrives.
    void singleChannelRead()
    {
        TestWindow w("4,9600\r\n", FourChannelsOfTwo);
        w->Timer7->setInterval(2000);
        w->Timer7->setEnabled(true);
        QString colorsDuringWait;
        QTimer::singleShot(50, w.line, [&] {
            colorsDuringWait = GroupColors(w, 4) + GroupTexts(w, 4).join("");
            w.line->feed(DesignAnswer);
        });
        w->comDoOnce->click();

        QCOMPARE(w.sentFrames(), QStringList({"02 03 04 01 00 02 94 C8"}));
        QCOMPARE(colorsDuringWait, QString("RR"));
        QCOMPARE(w->txtCommand->text(), QString("02 03 04 01 00 02 94 C8 "));
        QCOMPARE(w.state().CommandText, QString("02 03 04 01 00 02 94 C8 "));
        QCOMPARE(int(w.state().ExpectedLength), 9);
        QCOMPARE(w.comm()->RThreshold(), 9);
        QCOMPARE(w.state().PendingKind, handlers::PendingKinds::Measurement);
        QCOMPARE(int(w.state().RequestStation), 2);
        QCOMPARE(int(w.state().RequestChannel), 4);
        QVERIFY(!w->Timer7->isTicking());
        QCOMPARE(GroupTexts(w, 4), QStringList({"25.00", "未接线"}));
        QCOMPARE(GroupColors(w, 4), QString("KK"));
        QCOMPARE(w->txtState->toPlainText(), QString(" 02 03 04 09 C4 BA D2 78 6F"));
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgConnected);

        // Nothing answers now; the channel box is changed, and a late answer lands in its group.
        w->txtChannel->setText("2.5"); // rounded half to even: group 2
        w.line->feed(HexFrame("02 03 04 00 01 00 02"));
        QCOMPARE(GroupTexts(w, 2), QStringList({"0.01", "0.02"}));
        QCOMPARE(GroupTexts(w, 4), QStringList({"25.00", "未接线"}));
    }

    // The end of the 200 ms wait is a cut-off: the status box says what came by then. An answer that
    // only begins after it is still decoded, one that is arriving at that moment loses its start and
    // never reaches the threshold.
    void answerAroundTheCutOff_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("colors");
        QTest::newRow("starts after 200 ms") << QByteArray() << DesignAnswer << "地址 2 在 200 ms 内无应答"
                                             << QStringList({"25.00", "未接线"}) << "KK";
        QTest::newRow("half-received at 200 ms") << DesignAnswer.left(4) << DesignAnswer.mid(4)
                                                 << " 02 03 04 09\n应答不完整：收到 4/9 字节" << QStringList({"", ""}) << "RR";
    }
    void answerAroundTheCutOff()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, status);
        QFETCH(QStringList, texts);
        QFETCH(QString, colors);
        TestWindow w("4,9600\r\n", FourChannelsOfTwo);
        if (!before.isEmpty())
            FeedAfter(w, 50, before);
        // The rest comes once the wait has ended and said so: however late a loaded machine runs its
        // timers, it never arrives inside the wait.
        bool fed = false;
        QObject::connect(w->txtState, &QTextEdit::textChanged, w.line, [&] {
            const QString text = w->txtState->toPlainText();
            if (fed || text.isEmpty() || text.startsWith("等待响应中"))
                return;
            fed = true;
            QTimer::singleShot(0, w.line, [line = w.line, after] { line->feed(after); });
        });
        w->comDoOnce->click();
        QCOMPARE(w->txtState->toPlainText(), status);
        // Until the later bytes are in: decoded, or waiting below the threshold.
        QTRY_VERIFY_WITH_TIMEOUT(w.comm()->InBufferCount() > 0 || !GroupTexts(w, 4).join("").isEmpty(), 1000);
        QCOMPARE(GroupTexts(w, 4), texts);
        QCOMPARE(GroupColors(w, 4), colors);
        QCOMPARE(ui::FrontLamp(w->Picture2), colors == "KK" ? w->imgConnected : w->ImgYellow);
    }

    // The decoding into the grid, on group 2 of two boxes, with what the group showed before.
    void doData_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("colors");
        QTest::addColumn<bool>("echoed");
        const QByteArray worked = HexBytes("01 03 08 09 C4 FF 38 B4 92 FF FF E2 16");
        QTest::newRow("worked example, count beyond the group") << worked << 2 << 4 << QStringList({"25.00", "-2.00"}) << "KK" << true;
        QTest::newRow("5-byte exception answer") << HexBytes("02 83 02 C0 F1") << 2 << 2 << QStringList({"", ""}) << "RR" << false;
        QTest::newRow("truncated: checksum byte missing") << worked.left(8) << 2 << 2 << QStringList({"25.00", ""}) << "KR" << true;
        QTest::newRow("count 0") << worked << 2 << 0 << QStringList({"", ""}) << "RR" << true;
        QTest::newRow("group 0") << worked << 0 << 2 << QStringList({"", ""}) << "RR" << true;
        QTest::newRow("group 11") << worked << 11 << 2 << QStringList({"", ""}) << "RR" << true;
    }
    void doData()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, group);
        QFETCH(int, count);
        QFETCH(QStringList, texts);
        QFETCH(QString, colors);
        QFETCH(bool, echoed);
        TestWindow w("4,9600\r\n", FourChannelsOfTwo);
        w->txtState->setPlainText("before");
        handlers::PaintGroupAwaited(w.context(), 2, true);
        Measure(w).DoData(serial::Bytes(answer.begin(), answer.end()), group, count);
        QCOMPARE(GroupTexts(w, 2), texts);
        QCOMPARE(GroupColors(w, 2), colors);
        const QString echo = QString::fromLatin1(serial::EchoText(serial::Bytes(answer.begin(), answer.end())));
        QCOMPARE(w->txtState->toPlainText(), echoed ? echo : QString("before"));
        for (int other : {1, 3, 4})
            QCOMPARE(GroupTexts(w, other), QStringList({"0", "0"}));
    }

    // Answers of every length and any content: defined texts in the group's own boxes, nowhere else.
    void doDataTakesAnyAnswer()
    {
        TestWindow w("4,9600\r\n", "1,3,5,1\r\n");
        std::mt19937 random(2760);
        for (int length = 0; length < 40; ++length) {
            for (int round = 0; round < 20; ++round) {
                serial::Bytes answer(static_cast<std::size_t>(length));
                for (auto& byte : answer)
                    byte = std::uint8_t(random());
                if (round == 0) // every value a fault code
                    for (std::size_t i = 3; i + 1 < answer.size(); i += 2)
                        answer[i] = 0xBA, answer[i + 1] = 0xD2;
                for (int g = 1; g <= 3; ++g)
                    handlers::PaintGroupAwaited(w.context(), g, true);
                Measure(w).DoData(answer, 2, 255);
                const int values = length < 6 ? 0 : std::min((length - 5) / 2, 5);
                const QStringList texts = GroupTexts(w, 2);
                for (int k = 0; k < 5; ++k) {
                    QCOMPARE(texts[k].isEmpty(), k >= values);
                    if (k < values)
                        QVERIFY2(texts[k] == "未接线" || texts[k] == "未识别"
                                     || QRegularExpression("^-?\\d{1,3}\\.\\d\\d$").match(texts[k]).hasMatch(),
                                 qPrintable(texts[k]));
                }
                QCOMPARE(GroupTexts(w, 1).join(""), QString());
                QCOMPARE(GroupTexts(w, 3).join(""), QString());
            }
        }
    }

    // Channels outside 1..10 still go out; no group is painted and the answer is only echoed.
    void channelOutsideTheGrid()
    {
        TestWindow w("4,9600\r\n", FourChannelsOfTwo);
        for (int g = 1; g <= 4; ++g)
            FillGroup(w, g, "x");
        w->txtChannel->setText("11");
        FeedAfter(w, 50, DesignAnswer);
        w->comDoOnce->click();
        QCOMPARE(w.sentFrames().size(), 1);
        QVERIFY(w.sentFrames()[0].startsWith("02 03 0B 01 00 02"));
        QCOMPARE(w->txtState->toPlainText(), QString(" 02 03 04 09 C4 BA D2 78 6F"));
        for (int g = 1; g <= 4; ++g) {
            QCOMPARE(GroupTexts(w, g), QStringList({"x", "x"}));
            QCOMPARE(GroupColors(w, g), QString("KK"));
        }
    }

    // A panel box that gives no byte under a path's rounding: a message naming it, no frame, and the
    // cycle of that path stopped.
    void refusedPanelText_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allChannels");
        QTest::addColumn<QString>("named");
        QTest::newRow("letters, single") << "txtStationID" << "abc" << false << "设备地址";
        QTest::newRow("empty, single") << "txtFunID" << "" << false << "功 能 码";
        QTest::newRow("256, single") << "txtStartID" << "256" << false << "超始地址";
        QTest::newRow("-0.5 rounds down to -1, single") << "txtChannel" << "-0.5" << false << "通道号";
        QTest::newRow("255.5 rounds to 256, all") << "txtDataLength" << "255.5" << true << "数据长度";
        QTest::newRow("letters, all") << "txtStationID" << "2x" << true << "设备地址";
    }
    void refusedPanelText()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(bool, allChannels);
        QFETCH(QString, named);
        TestWindow w("4,9600\r\n", FourChannelsOfTwo);
        const auto before = w.state();
        w->findChild<QLineEdit*>(box)->setText(text);
        ui::FormTimer* cycle = allChannels ? w->Timer7 : w->Timer2;
        (allChannels ? w->CmdReadDataCircle : w->cmdOneM)->click();
        QVERIFY(cycle->isTicking());
        if (allChannels)
            w->cmdOnceDo1->click();
        else
            w->comDoOnce->click();
        QVERIFY(w.line->sent.isEmpty());
        QCOMPARE(w.dialogs.messages.size(), 1);
        QCOMPARE(w.dialogs.messages[0].title, ui::ApplicationTitle);
        QVERIFY(w.dialogs.messages[0].text.contains(named));
        QVERIFY(w.dialogs.messages[0].text.contains(QString("“%1”").arg(text)));
        QVERIFY(!cycle->isTicking());
        QCOMPARE(w.state().RequestStation, before.RequestStation);
        QCOMPARE(GroupTexts(w, 4), QStringList({"0", "0"}));

        // A tick meets the same refusal once, then the cycle is stopped.
        (allChannels ? w->CmdReadDataCircle : w->cmdOneM)->click();
        cycle->Tick();
        cycle->Tick();
        QVERIFY(w.line->sent.isEmpty());
        QCOMPARE(w.dialogs.messages.size(), 2);
    }

    // Whole part on the single-channel path, half to even on the all-channel path.
    void roundingOfThePaths()
    {
        TestWindow w("4,9600\r\n", "2,1,2,1\r\n");
        w->txtStationID->setText("2.5");
        w->txtStartID->setText("3.5");
        w->txtChannel->setText("1.9");
        w->comDoOnce->click();
        w->cmdOnceDo1->click();
        const QStringList frames = w.sentFrames();
        QCOMPARE(frames.size(), 2);
        QVERIFY(frames[0].startsWith("02 03 01 03 00 02"));
        QVERIFY(frames[1].startsWith("02 03 01 04 00 02"));
        QVERIFY(w.dialogs.messages.isEmpty());
        // After the run: no receive events, the channel counter past the end, the yellow lamp.
        QCOMPARE(w.comm()->RThreshold(), 0);
        QCOMPARE(int(w.state().RequestChannel), 2);
        QCOMPARE(w->txtChannel->text(), QString("1"));
        QCOMPARE(w.state().PendingKind, handlers::PendingKinds::Measurement);
        QCOMPARE(ui::FrontLamp(w->Picture2), w->ImgYellow);
        QCOMPARE(w->txtState->toPlainText(), QString("地址 2 在 300 ms 内无应答")); // nothing answers the line
    }

    // With the port closed nothing is sent; the status box says so with the port and the red lamp shows.
    // The single click still paints.
    void closedPort()
    {
        TestWindow w("4,9600\r\n", FourChannelsOfTwo);
        w->cmdCloseComm->click();
        QVERIFY(!w.comm()->PortOpen());
        FillGroup(w, 4, "x");
        w->txtState->setPlainText("old");
        w->txtCommand->setText("old");
        w.state().CommandText = "old";
        ui::BringToFront(w->imgConnected);

        w->Timer2->setInterval(1000);
        w->Timer2->setEnabled(true);
        w->Timer7->setInterval(1000);
        w->Timer7->setEnabled(true);
        w->comDoOnce->click();
        QCOMPARE(GroupTexts(w, 4), QStringList({"", ""}));
        QCOMPARE(GroupColors(w, 4), QString("RR"));
        QVERIFY2(w->txtState->toPlainText().startsWith("端口未打开：COM4"), qPrintable(w->txtState->toPlainText()));
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgNotConnected);
        QCOMPARE(w->txtCommand->text(), QString());
        QCOMPARE(w.state().CommandText, QString());
        QVERIFY(w->Timer2->isTicking());
        QVERIFY(!w->Timer7->isTicking());

        w->txtState->setPlainText("old");
        ui::BringToFront(w->imgConnected);
        w->cmdOnceDo1->click();
        QVERIFY2(w->txtState->toPlainText().startsWith("端口未打开：COM4"), qPrintable(w->txtState->toPlainText()));
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgNotConnected);
        QVERIFY(!w->Timer2->isTicking());
        QCOMPARE(GroupTexts(w, 1), QStringList({"0", "0"}));
        QCOMPARE(GroupColors(w, 1), QString("KK")); // the run never started: nothing painted

        // Both cycles tick on without sending; the all-channel tick keeps stopping the other.
        w->cmdOneM->click();
        w->Timer2->Tick();
        QCOMPARE(w->lblCounter->text(), QString("1"));
        w->CmdReadDataCircle->click();
        w->Timer2->setEnabled(true);
        w->Timer7->Tick();
        QVERIFY(!w->Timer2->Enabled());
        QVERIFY(w->Timer7->isTicking());

        QVERIFY(w.line->sent.isEmpty());
        QVERIFY(w.dialogs.messages.isEmpty());
    }

    // Which control starts and stops which cycle, from both cycles running and from both stopped.
    void cycleStateTable_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("singleCycle"); // "start", "stop" or "keep"
        QTest::addColumn<QString>("allCycle");
        QTest::newRow("循环") << "cmdOneM" << "start" << "stop";
        QTest::newRow("停止 (single)") << "cmdStopOnce" << "stop" << "keep";
        QTest::newRow("循 坏") << "CmdReadDataCircle" << "stop" << "start";
        QTest::newRow("停止 (all)") << "cmdStopCircle" << "keep" << "stop";
        QTest::newRow("单次 (single)") << "comDoOnce" << "keep" << "stop";
        QTest::newRow("单次 (all)") << "cmdOnceDo1" << "stop" << "keep";
    }
    void cycleStateTable()
    {
        QFETCH(QString, control);
        QFETCH(QString, singleCycle);
        QFETCH(QString, allCycle);
        for (const bool running : {true, false}) {
            TestWindow w("4,9600\r\n", FourChannelsOfTwo);
            w.line->close(); // no 200 ms waits: the reads end at once
            w->txtTimerSet[0]->setText("700");
            w->txtTimerSet[1]->setText("900");
            w->Timer2->setInterval(running ? 1000 : 0);
            w->Timer2->setEnabled(running);
            w->Timer7->setInterval(running ? 1000 : 0);
            w->Timer7->setEnabled(running);
            w->findChild<QPushButton*>(control)->click();
            const auto expect = [&](const QString& effect, ui::FormTimer* timer, int startedInterval) {
                const bool ticking = effect == "start" || (effect == "keep" && running);
                QCOMPARE(timer->isTicking(), ticking);
                if (effect == "start")
                    QCOMPARE(timer->Interval(), startedInterval);
            };
            expect(singleCycle, w->Timer2, 700);
            expect(allCycle, w->Timer7, 900);
            QVERIFY(w.dialogs.messages.isEmpty());
        }
    }

    // Interval boxes: a whole number of milliseconds 0..65535 after rounding, or no start and a message.
    void intervalTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("interval"); // -1: refused
        QTest::newRow("design") << "1000" << 1000;
        QTest::newRow("0 starts but never ticks") << "0" << 0;
        QTest::newRow("largest") << "65535" << 65535;
        QTest::newRow("half to even, down") << "1000.5" << 1000;
        QTest::newRow("half to even, up") << "999.5" << 1000;
        QTest::newRow("-0.4 rounds to 0") << "-0.4" << 0;
        QTest::newRow("too large") << "65536" << -1;
        QTest::newRow("65535.5 rounds beyond") << "65535.5" << -1;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("letters") << "1s" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void intervalTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, interval);
        TestWindow w("4,9600\r\n", FourChannelsOfTwo);
        w.line->close();
        struct Cycle { QPushButton* start; QLineEdit* box; ui::FormTimer* timer; };
        for (const Cycle& cycle : {Cycle{w->cmdOneM, w->txtTimerSet[0], w->Timer2}, Cycle{w->CmdReadDataCircle, w->txtTimerSet[1], w->Timer7}}) {
            w.dialogs.messages.clear();
            w->lblCounter->setText("5");
            w->Timer2->setEnabled(false);
            w->Timer7->setEnabled(false);
            cycle.box->setText(text);
            cycle.start->click();
            if (interval < 0) {
                QVERIFY(!cycle.timer->Enabled());
                QCOMPARE(w->lblCounter->text(), QString("5"));
                QCOMPARE(w.dialogs.messages.size(), 1);
                QCOMPARE(w.dialogs.messages[0].title, ui::ApplicationTitle);
                QVERIFY(w.dialogs.messages[0].text.contains(cycle.box->accessibleName()));
                QVERIFY(w.dialogs.messages[0].text.contains("循环未启动"));
                continue;
            }
            QVERIFY(w.dialogs.messages.isEmpty());
            QVERIFY(cycle.timer->Enabled());
            QCOMPARE(cycle.timer->Interval(), interval);
            QCOMPARE(cycle.timer->isTicking(), interval > 0);
        }
    }

    // The counter: 1 at the start, one more before each request, 65536 followed by 1, frozen while
    // the port flag is clear (the tick still wraps it).
    void counterSequence()
    {
        TestWindow w("4,9600\r\n", FourChannelsOfTwo);
        w.line->close(); // the flag stays set: requests are counted, ReadModule ends at once
        w->cmdOneM->click();
        QCOMPARE(w->lblCounter->text(), QString("1"));
        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            w->Timer2->Tick();
            seen << w->lblCounter->text();
        }
        QCOMPARE(seen, QStringList({"2", "3", "4"}));

        w->lblCounter->setText("65535");
        seen.clear();
        for (int i = 0; i < 3; ++i) {
            w->Timer2->Tick();
            seen << w->lblCounter->text();
        }
        QCOMPARE(seen, QStringList({"65536", "1", "2"}));

        w.state().PortOpened = false;
        w->Timer2->Tick();
        QCOMPARE(w->lblCounter->text(), QString("2"));
        w->lblCounter->setText("65536");
        w->Timer2->Tick();
        QCOMPARE(w->lblCounter->text(), QString("0"));
        QVERIFY(w.line->sent.isEmpty());
    }

    // Closing the port freezes the single-channel cycle; opening it again resumes it, no restart needed.
    void cycleFollowsThePort()
    {
        TestWindow w("4,9600\r\n", FourChannelsOfTwo);
        w->txtTimerSet[0]->setText("60000"); // ticks come from the test only
        w->cmdOneM->click();
        w->Timer2->Tick();
        QCOMPARE(w.line->sent.size(), 1);
        QCOMPARE(w->lblCounter->text(), QString("2"));

        w->cmdCloseComm->click();
        w->Timer2->Tick();
        QCOMPARE(w.line->sent.size(), 1);
        QCOMPARE(w->lblCounter->text(), QString("2"));

        w->cmdOpenComm->click();
        w->Timer2->Tick();
        QCOMPARE(w.line->sent.size(), 2);
        QCOMPARE(w->lblCounter->text(), QString("3"));
        QVERIFY(w->Timer2->isTicking());
    }

    // During a read's wait: a click of either "单次" is held until the read ends and then runs once;
    // a tick of either cycle is dropped. Nothing runs inside a read.
    void clicksAndTicksDuringARead()
    {
        TestWindow w("4,9600\r\n", "2,1,2,1\r\n");
        w->txtChannel->setText("1");
        w->txtTimerSet[0]->setText("60000"); // ticks come from the test only
        w->cmdOneM->click();
        w->Timer7->setInterval(5000);
        w->Timer7->setEnabled(true);
        int sentWhileWaiting = -1;
        QTimer::singleShot(50, w.line, [&] {
            w->comDoOnce->click();
            w->comDoOnce->click();
            w->Timer7->Tick(); // would stop the single-channel cycle if it ran
            sentWhileWaiting = int(w.line->sent.size());
        });
        w->Timer2->Tick();
        QCOMPARE(sentWhileWaiting, 1);
        QCOMPARE(w.line->sent.size(), 2); // the tick's request, then the held click's
        QCOMPARE(w->lblCounter->text(), QString("2"));
        QVERIFY(w->Timer2->isTicking());
        QVERIFY(!w->Timer7->isTicking()); // stopped by the held click when it ran

        // The 4-channel "单次" pressed during a single-channel read: it runs once afterwards and
        // stops the cycle.
        w.line->sent.clear();
        QTimer::singleShot(50, w.line, [&] { w->cmdOnceDo1->click(); });
        w->Timer2->Tick();
        QCOMPARE(w.sentFrames(), QStringList({"02 03 01 01 00 02 94 04", "02 03 01 01 00 02 94 04"}));
        QVERIFY(!w->Timer2->Enabled());
        QCOMPARE(w.comm()->RThreshold(), 0);
    }

    // Bytes that come in after a channel's take are that channel's late answer, never the next one's.
    void lateAnswerIsDroppedBeforeTheNextChannel()
    {
        TestWindow w("4,9600\r\n", "2,2,2,1\r\n");
        bool fedLate = false;
        connect(w->txtState, &QTextEdit::textChanged, w.line, [&] {
            if (!fedLate && w.line->sent.size() == 1 && w->txtState->toPlainText().startsWith(" 02 03 04 00 0A")) {
                fedLate = true;
                w.line->feed(HexFrame("02 03 04 00 0B 00 0C")); // a second answer for channel 1
            }
        });
        // Each channel's answer comes as soon as it is asked for, so no timer margin decides the test.
        w.line->respond = [asked = 0](const QByteArray&) mutable {
            return HexFrame(++asked == 1 ? "02 03 04 00 0A 00 0A" : "02 03 04 00 14 00 14");
        };
        w->cmdOnceDo1->click();
        QVERIFY(fedLate);
        QCOMPARE(GroupTexts(w, 1), QStringList({"0.10", "0.10"}));
        QCOMPARE(GroupTexts(w, 2), QStringList({"0.20", "0.20"}));
        QCOMPARE(w->txtChannel->text(), QString("2"));
        QCOMPARE(int(w.state().RequestChannel), 3);
    }

    // Three channels of 40 sensors read from the simulated module, at the line speed.
    void allChannelsFromTheSimulatedModule()
    {
        TestWindow window(new sim::SimulatedTransport, "4,9600\r\n", "1,3,40,1\r\n");
        QVERIFY(window.comm()->PortOpen());
        QElapsedTimer clock;
        clock.start();
        window->cmdOnceDo1->click();
        QVERIFY(clock.elapsed() >= 900);

        const auto box = [&](int group, int r) { return window->grid.box(group, r)->text(); };
        QCOMPARE(box(1, 0), QString("20.50"));
        QCOMPARE(box(1, 39), QString("21.28"));
        QCOMPARE(box(2, 5), QString("21.60"));
        QCOMPARE(box(2, 6), QString("未识别"));
        QCOMPARE(box(3, 11), QString("未接线"));
        QCOMPARE(box(3, 39), QString("23.28"));
        for (int g = 1; g <= 3; ++g)
            for (int r = 0; r < 40; ++r)
                QCOMPARE(window->grid.box(g, r)->foreColor(), QColor(Qt::black));
        QCOMPARE(window->txtChannel->text(), QString("3"));
        QCOMPARE(int(window.state().RequestChannel), 4);
        QVERIFY(window->txtCommand->text().startsWith("01 03 03 01 00 28"));
        QVERIFY(window->txtState->toPlainText().startsWith(" 01 03 50 08 CA"));
        QVERIFY(window.dialogs.messages.isEmpty());
    }
};

QTEST_MAIN(TestMeasurement)
#include "tst_measurement.moc"
