// The window on a serial device server: qxsim serving TCP, reached through a port number in ports.map.
// The single-channel read, its cycle and the all-channel read over the network, a connection that
// drops in the middle of a cycle, and endpoints that cannot be opened.

#include "serial/PortTransport.h"
#include "support/SimProcess.h"
#include "support/TcpFixtures.h"
#include "support/TestWindow.h"
#include "ui/StatusLamps.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {

serial::SerialTransport* PortsMapLine(const QString& appFolder)
{
    return new serial::PortTransport(appFolder + QStringLiteral("/ports.map"));
}

// Port 7 names the endpoint; the window starts on it, ten channels of 40.
struct WindowOnServer {
    explicit WindowOnServer(const QString& endpoint)
        : w("7,19200\r\n", "1,10,40,1\r\n", {{"ports.map", "7,\"" + endpoint.toUtf8() + "\"\r\n"}}, PortsMapLine)
    {
    }
    TestWindow w;
};

QStringList GroupTexts(TestWindow& w, int group)
{
    QStringList texts;
    for (ui::GridItem* box : w->grid.FrameShow[std::size_t(group - 1)]->boxes())
        texts << box->text();
    return texts;
}

} // namespace

class TestTcpWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (const QString why = SimUnavailable(SimLine::Tcp); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void readsOverTcp()
    {
        SimProcess sim;
        const QString endpoint = sim.start(qEnvironmentVariable("QXTOOL_SIM"),
                                           {"--listen", "tcp://127.0.0.1:0", "--baud", "19200"});
        QVERIFY2(endpoint.startsWith("tcp://"), qPrintable(sim.process().readAllStandardError()));
        WindowOnServer server(endpoint);
        TestWindow& w = server.w;
        QVERIFY(w.comm()->PortOpen());
        QCOMPARE(w->Combo1->itemData(6, Qt::ToolTipRole).toString(), endpoint);
        QVERIFY(w.dialogs.messages.isEmpty());

        // One channel: the answer is decoded within the 200 ms wait.
        w->txtChannel->setText("9");
        w->comDoOnce->click();
        QCOMPARE(GroupTexts(w, 9).mid(0, 3), QStringList({"28.50", "28.52", "-5.25"}));
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgConnected);

        // Its cycle reads again and again.
        w->txtChannel->setText("2");
        w->txtTimerSet[0]->setText("250");
        w->cmdOneM->click();
        QTRY_VERIFY_WITH_TIMEOUT(w->lblCounter->text().toInt() >= 4, 5000);
        w->cmdStopOnce->click();
        QCOMPARE(GroupTexts(w, 2).mid(5, 3), QStringList({"21.60", "未识别", "21.64"}));

        // Every channel, 300 ms each.
        w->cmdOnceDo1->click();
        for (int group = 1; group <= 10; ++group)
            QCOMPARE(GroupTexts(w, group).at(0), QString::number(19.50 + group, 'f', 2));
    }

    // The device server goes away during a cycle: the port closes, the cycle ends, and the status box
    // keeps saying why until the user acts.
    void droppedDuringACycle_data()
    {
        QTest::addColumn<QString>("cycle");
        QTest::newRow("single channel") << "single";
        QTest::newRow("all channels") << "all";
    }
    void droppedDuringACycle()
    {
        QFETCH(QString, cycle);
        SimProcess sim;
        const QString endpoint = sim.start(qEnvironmentVariable("QXTOOL_SIM"),
                                           {"--listen", "tcp://127.0.0.1:0", "--baud", "19200"});
        QVERIFY(endpoint.startsWith("tcp://"));
        WindowOnServer server(endpoint);
        TestWindow& w = server.w;
        QVERIFY(w.comm()->PortOpen());

        QTimer::singleShot(500, [&sim] { sim.stop(); });
        if (cycle == "single") {
            w->txtTimerSet[0]->setText("100");
            w->cmdOneM->click();
        } else {
            w->txtTimerSet[1]->setText("100");
            w->CmdReadDataCircle->click();
        }
        QTRY_VERIFY(!w.comm()->PortOpen());
        QTRY_VERIFY(!w->Timer2->isTicking() && !w->Timer7->isTicking());
        QTest::qWait(1500); // what is left of a run of channels, and more than one interval
        const QString status = w->txtState->toPlainText();
        QVERIFY2(status.contains("COM7") && status.contains("已断开") && status.contains(endpoint), qPrintable(status));
        QVERIFY(w.dialogs.messages.isEmpty());
    }

    // Opening a port whose endpoint cannot be reached says why, with the port's number.
    void cannotOpen_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("says");
        const QString refused = QString("tcp://127.0.0.1:%1").arg(ClosedPort());
        QTest::newRow("refused") << refused << "无法连接 COM7 的串口服务器：" << refused + " 拒绝了连接";
        QTest::newRow("name not found") << "tcp://no-such-host.invalid:4001" << "无法连接 COM7 的串口服务器："
                                        << "找不到主机 no-such-host.invalid";
        QTest::newRow("malformed record") << "tcp://192.168.1.50" << "无法打开串口 COM7："
                                          << "第 1 条记录的网络地址 tcp://192.168.1.50 无法使用：缺少端口号";
    }
    void cannotOpen()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, opening);
        QFETCH(QString, says);
        WindowOnServer server(endpoint);
        TestWindow& w = server.w;
        QVERIFY(!w.comm()->PortOpen());
        w->cmdOpenComm->click();
        QVERIFY(!w.comm()->PortOpen());
        QCOMPARE(w.dialogs.messages.size(), 1);
        const QString text = w.dialogs.texts().last();
        QVERIFY2(text.startsWith(opening) && text.contains(says), qPrintable(text));
    }
};

QTEST_MAIN(TestTcpWindow)
#include "tst_tcpwindow.moc"
