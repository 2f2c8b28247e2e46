#include "handlers/RequestSequence.h"
#include "support/TestWindow.h"
#include "ui/StatusLamps.h"
#include "window/WindowHandlers.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

using namespace serial;

namespace {

// -1 leaves the list with no selection, showing the given text as if typed.
void choose(QComboBox* list, int index, const QString& typed = QString())
{
    list->setCurrentIndex(index);
    if (!typed.isEmpty())
        list->setEditText(typed);
}

const QString PortInUse = QStringLiteral("所选的串行端口已被其他设备所使用!");
const QString Saved = QStringLiteral("串口设置保存成功");

} // namespace

class TestSerialPanel : public QObject {
    Q_OBJECT
private slots:
    // The choice opens the picked port at the speed last set and saves nothing, even when the
    // speed list shows another speed.
    void portChoiceOpensWithoutSaving()
    {
        TestWindow w("4,9600\r\n");
        choose(w->Combo2, 3);
        choose(w->Combo1, 2);
        emit w->Combo1->activated(2);
        QVERIFY(w.comm()->PortOpen());
        QCOMPARE(w.line->openedPort, 3);
        QCOMPARE(w.line->openedBaud, 9600);
        QCOMPARE(w.comm()->Settings(), QString("9600,N,8,1"));
        QCOMPARE(w.state().CommPortNumber, qint16(4));
        QCOMPARE(w.state().BaudRate, qint16(9600));
        QCOMPARE(w.comm()->RThreshold(), 1);
        QCOMPARE(w.readFile("comm.set"), QByteArray("4,9600\r\n"));
        QVERIFY(w.dialogs.messages.isEmpty());
    }

    // A port that will not open is passed over in silence; the next command shows the red lamp.
    void portChoiceIgnoresFailures_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("controlPort");
        QTest::newRow("port in use") << 6 << QString() << 7;
        QTest::newRow("typed text: the control keeps its port") << -1 << QString("COM77") << 4;
    }
    void portChoiceIgnoresFailures()
    {
        QFETCH(int, index);
        QFETCH(QString, typed);
        QFETCH(int, controlPort);
        TestWindow w;
        w.line->refusedPorts = {7};
        w.state().PortOpened = false;
        choose(w->Combo1, index, typed);
        w.handlers().serialPanel.PortChoice();
        QCOMPARE(w.comm()->CommPort(), controlPort);
        QCOMPARE(w.comm()->PortOpen(), controlPort == 4);
        QVERIFY(w.state().PortOpened);
        QVERIFY(w.dialogs.messages.isEmpty());
    }

    void apply_data()
    {
        QTest::addColumn<int>("portIndex");
        QTest::addColumn<QString>("portTyped");
        QTest::addColumn<int>("speedIndex");
        QTest::addColumn<QString>("speedTyped");
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<bool>("opens");
        QTest::newRow("COM5 at 19200") << 4 << QString() << 3 << QString() << QByteArray("5,19200\r\n") << true;
        QTest::newRow("no speed selected: 4800") << 4 << QString() << -1 << QString() << QByteArray("5,4800\r\n") << true;
        QTest::newRow("typed speed is not used") << 4 << QString() << 3 << QString("115200") << QByteArray("5,4800\r\n") << true;
        QTest::newRow("typed port: the control's port is saved") << -1 << QString("COM9") << 1 << QString() << QByteArray("4,9600\r\n") << true;
        QTest::newRow("typed over a selected port") << 4 << QString("COM5x") << 1 << QString() << QByteArray("4,9600\r\n") << true;
        QTest::newRow("port in use: saved all the same") << 6 << QString() << 0 << QString() << QByteArray("7,4800\r\n") << false;
    }
    void apply()
    {
        QFETCH(int, portIndex);
        QFETCH(QString, portTyped);
        QFETCH(int, speedIndex);
        QFETCH(QString, speedTyped);
        QFETCH(QByteArray, saved);
        QFETCH(bool, opens);
        TestWindow w("4,9600\r\n");
        w.line->refusedPorts = {7};
        w.state().PortOpened = false;
        choose(w->Combo1, portIndex, portTyped);
        choose(w->Combo2, speedIndex, speedTyped);
        w->cmdCom->click();

        QCOMPARE(w.readFile("comm.set"), saved);
        const QList<QByteArray> values = saved.trimmed().split(',');
        QCOMPARE(w.state().CommPortNumber, qint16(values[0].toInt()));
        QCOMPARE(w.state().BaudRate, qint16(values[1].toInt()));
        QCOMPARE(w.comm()->Settings(), QString("%1,N,8,1").arg(QString(values[1])));
        QCOMPARE(w.comm()->PortOpen(), opens);
        if (opens) {
            QCOMPARE(w.line->openedPort, values[0].toInt());
            QCOMPARE(w.line->openedBaud, values[1].toInt());
        }
        QCOMPARE(w.comm()->RThreshold(), 1);
        QVERIFY(w.state().PortOpened);
        QCOMPARE(w.dialogs.texts(), QStringList{Saved});
        QCOMPARE(w.dialogs.messages[0].title, QString("系统提示"));
        QCOMPARE(w.dialogs.messages[0].buttons, ui::MsgButtons::Ok);
    }

    // The settings are in force whether or not the file could be written; a failed write is
    // reported as such, never as saved.
    void applyCannotWrite()
    {
        TestWindow w("4,9600\r\n");
        QFile::remove(w.path("comm.set"));
        QVERIFY(QDir(w.dir.path()).mkdir("comm.set"));
        choose(w->Combo1, 4);
        w->cmdCom->click();
        QCOMPARE(w.line->openedPort, 5);
        QCOMPARE(w.dialogs.messages.size(), 1);
        QVERIFY(w.dialogs.messages[0].text.startsWith("串口设置保存失败："));
        QCOMPARE(w.dialogs.messages[0].icon, ui::MsgIcon::Exclamation);
    }

    // A port that cannot be closed: the warning, and nothing opened or saved.
    void portThatWillNotClose()
    {
        TestWindow w("4,9600\r\n");
        w.line->closeFails = true;
        const int opens = w.line->openCount;
        choose(w->Combo1, 4);
        choose(w->Combo2, 3);
        w->cmdCom->click();
        emit w->Combo1->activated(4);
        QCOMPARE(w.dialogs.texts(), (QStringList{PortInUse, PortInUse}));
        for (const ShownMessage& shown : w.dialogs.messages) {
            QCOMPARE(shown.title, QString("系统信息"));
            QCOMPARE(shown.icon, ui::MsgIcon::Exclamation);
            QCOMPARE(shown.buttons, ui::MsgButtons::Ok);
        }
        QCOMPARE(w.line->openCount, opens);
        QCOMPARE(w.line->openedPort, 4);
        QCOMPARE(w.readFile("comm.set"), QByteArray("4,9600\r\n"));
    }

    void close()
    {
        TestWindow w;
        w->cmdCloseComm->click();
        QVERIFY(!w.comm()->PortOpen());
        QVERIFY(!w.state().PortOpened);

        // Already closed: PortOpened keeps whatever it holds.
        w.state().PortOpened = true;
        w->cmdCloseComm->click();
        QVERIFY(!w.comm()->PortOpen());
        QVERIFY(w.state().PortOpened);
        QVERIFY(w.dialogs.messages.isEmpty());
    }

    // Open on an open port closes it and opens the listed port at the listed speed, with the
    // control prepared afresh; nothing is saved.
    void openReopens()
    {
        TestWindow w("4,9600\r\n");
        w.comm()->setRThreshold(0);
        w.line->feed("\x01\x02\x03");
        QCOMPARE(w.comm()->InBufferCount(), 3);
        w.comm()->setInputLen(7);
        const int opens = w.line->openCount;
        choose(w->Combo1, 6);
        choose(w->Combo2, 2);
        w.state().PortOpened = false;
        w->cmdOpenComm->click();

        QCOMPARE(w.line->openCount, opens + 1);
        QCOMPARE(w.line->openedPort, 7);
        QCOMPARE(w.line->openedBaud, 14400);
        QCOMPARE(w.comm()->Settings(), QString("14400,N,8,1"));
        QCOMPARE(w.state().CommPortNumber, qint16(7));
        QCOMPARE(w.state().BaudRate, qint16(14400));
        QCOMPARE(w.comm()->InBufferCount(), 0);
        QCOMPARE(w.comm()->InputLen(), 0);
        QCOMPARE(w.comm()->RThreshold(), 1);
        QVERIFY(w.state().PortOpened);
        QCOMPARE(w.readFile("comm.set"), QByteArray("4,9600\r\n"));
        QVERIFY(w.dialogs.messages.isEmpty());
    }

    // The open button says why it could not open; with no port picked it leaves everything as it was.
    void openFailures()
    {
        TestWindow w;
        w.line->refusedPorts = {7};
        choose(w->Combo1, 6);
        w->cmdOpenComm->click();
        QVERIFY(!w.comm()->PortOpen());
        QVERIFY(w.state().PortOpened);
        QCOMPARE(w.dialogs.texts(), QStringList{"无法打开串口 COM7：port COM7 is in use"});
        QCOMPARE(w.dialogs.messages[0].title, ui::ApplicationTitle);

        choose(w->Combo1, 3);
        w->cmdOpenComm->click();
        QVERIFY(w.comm()->PortOpen());
        choose(w->Combo1, -1, "COM4 ");
        w->cmdOpenComm->click();
        QCOMPARE(w.dialogs.texts().last(), QString("请在列表中选择串口（COM1 至 COM25）。"));
        QVERIFY(w.comm()->PortOpen());
        QCOMPARE(w.line->openedPort, 4);
    }

    // Beside the buttons, the port's state with its device follows every open, close, failure and loss.
    void portStateBesideTheButtons()
    {
        TestWindow w;
        QLabel* state = w->lblPortState;
        QCOMPARE(state->text(), QString("端口已打开：COM4 (scripted-4)"));
        w->cmdCloseComm->click();
        QCOMPARE(state->text(), QString("端口已关闭：COM4 (scripted-4)"));
        w.line->refusedPorts = {7};
        choose(w->Combo1, 6);
        w->cmdOpenComm->click();
        QCOMPARE(state->text(), QString("端口未能打开：COM7 (scripted-7)：port COM7 is in use"));
        choose(w->Combo1, 2);
        emit w->Combo1->activated(2);
        QCOMPARE(state->text(), QString("端口已打开：COM3 (scripted-3)"));
        w.line->loseLine("/dev/ttyUSB0 不再响应");
        QCOMPARE(state->text(), QString("端口已断开：COM3 (scripted-3)：/dev/ttyUSB0 不再响应"));
        w->cmdCom->click();
        QCOMPARE(state->text(), QString("端口已打开：COM3 (scripted-3)"));
    }

    void portTooltipsNameTheDevices()
    {
        TestWindow w;
        QCOMPARE(w->Combo1->itemData(0, Qt::ToolTipRole).toString(), QString("scripted-1"));
        QCOMPARE(w->Combo1->itemData(24, Qt::ToolTipRole).toString(), QString("scripted-25"));
    }

    // An adapter pulled out while open: the port counts as closed, the status box says what
    // happened, and the next command finds the port closed.
    void lineLost()
    {
        TestWindow w;
        w.line->loseLine("/dev/ttyUSB0 不再响应");
        QVERIFY(!w.comm()->PortOpen());
        QVERIFY(w->txtState->toPlainText().contains("COM4"));
        QVERIFY(w->txtState->toPlainText().contains("/dev/ttyUSB0 不再响应"));
        QVERIFY(w.dialogs.messages.isEmpty());

        handlers::Command read;
        read.pendingKind = handlers::PendingKinds::ReadAddress;
        read.request = ReadAddressRequest();
        handlers::SendRequest(w.context(), read);
        QVERIFY(w.line->sent.isEmpty());
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgNotConnected);

        // Reopening works as before.
        w->cmdOpenComm->click();
        QVERIFY(w.comm()->PortOpen());
    }
};

QTEST_MAIN(TestSerialPanel)
#include "tst_serialpanel.moc"
