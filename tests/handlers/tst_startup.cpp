#include "core/SettingsFolder.h"
#include "support/TestWindow.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void settingsFillTheWindow()
    {
        TestWindow w("4,9600\r\n", "1,1,40,1\r\n");
        for (const char* name : {"txtStationID", "txtObjStationID", "txtSetID_0", "txtSta", "txtDoADDress", "txtInputAddid", "txtSearchAdd"})
            QCOMPARE(w->findChild<QLineEdit*>(name)->text(), QString("1"));
        QCOMPARE(w->txtChnnelNum->text(), QString("1"));
        QCOMPARE(w->txtMaxofSensor->text(), QString("40"));
        QCOMPARE(w->txtDataLength->text(), QString("40"));
        QCOMPARE(w->txtModuleNum->text(), QString("1"));
        QCOMPARE(w->txtObjChnid->text(), QString("1"));
        QCOMPARE(w->txtChnId->text(), QString("1"));
        QCOMPARE(w->txtChannel->text(), QString("1")); // the design's channel 4 is not one of them
        QCOMPARE(w->Combo2->currentText(), QString("9600"));
        QCOMPARE(w->Combo1->currentText(), QString("COM4"));
        QVERIFY(w.comm()->PortOpen());
        QCOMPARE(w.line->openedPort, 4);
        QCOMPARE(w.line->openedBaud, 9600);
        QCOMPARE(w.comm()->Settings(), QString("9600,N,8,1"));
        QVERIFY(w.state().PortOpened);
        QCOMPARE(w->SSTab1->currentIndex(), 2);
        QCOMPARE(w->SSTab1->tabText(2), QString("仪器设置"));
        QVERIFY(w.dialogs.messages.isEmpty());
        QVERIFY(w->lblAppFolder->text().startsWith("设置文件夹："));
        QVERIFY(w->lblAppFolder->text().endsWith(QDir::toNativeSeparators(w.dir.path())));
    }

    // A settings folder that could not be made (a read-only home): the window opens on the design
    // values, names the folder, and a save says it failed.
    void settingsFolderThatIsNotThere()
    {
        // Below a file: no system can make that folder.
        QTemporaryFile file;
        QVERIFY(file.open());
        const QString folder = file.fileName() + QStringLiteral("/config/qxtool");
        QCOMPARE(core::PrepareSettingsFolder(folder), core::FolderProblem::CannotCreate);
        ScriptedDialogs dialogs;
        window::ToolWindow window(new ScriptedTransport, dialogs, folder);
        window.Load();
        QCOMPARE(window.state().CommPortNumber, qint16(4));
        QCOMPARE(window.state().ChannelCount, qint16(1));
        QVERIFY(window.view().lblAppFolder->text().endsWith(QDir::toNativeSeparators(folder)));
        window.view().cmdCom->click();
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages[0].text.startsWith("串口设置保存失败："));
    }

    void otherLayouts()
    {
        TestWindow two("25,19200\r\n", "7,2,10,3\r\n");
        QCOMPARE(two->txtChnId->text(), QString("01"));
        QCOMPARE(two->txtSta->text(), QString("7"));
        QCOMPARE(two->txtChannel->text(), QString("2"));
        QCOMPARE(two->Combo1->currentText(), QString("COM25"));
        QCOMPARE(two->Combo2->currentText(), QString("19200"));
        QCOMPARE(two.line->openedPort, 25);

        // A port the list does not offer: the design port, shown, selected and opened, so that what the
        // panel shows is the port in use.
        TestWindow unlisted("30,19200\r\n", "1,1,40,1\r\n");
        QCOMPARE(unlisted->Combo1->currentIndex(), 3);
        QCOMPARE(unlisted->Combo1->currentText(), QString("COM4"));
        QCOMPARE(unlisted->Combo2->currentText(), QString("19200"));
        QVERIFY(unlisted.comm()->PortOpen());
        QCOMPARE(unlisted.line->openedPort, 4);
        QCOMPARE(unlisted.state().CommPortNumber, qint16(4));
    }

    // Damaged settings files: the design values, no message, no crash.
    void damagedSettings_data()
    {
        QTest::addColumn<QByteArray>("commSet");
        QTest::addColumn<QByteArray>("modSet");
        QTest::newRow("missing") << QByteArray() << QByteArray();
        QTest::newRow("empty") << QByteArray("\r\n") << QByteArray(" ");
        QTest::newRow("truncated") << QByteArray("4") << QByteArray("1,1,40");
        QTest::newRow("letters") << QByteArray("COM4,fast\r\n") << QByteArray("a,b,c,d\r\n");
        QTest::newRow("beyond 16 bits") << QByteArray("4,115200\r\n") << QByteArray("1,1,70000,1\r\n");
        QTest::newRow("no room in the grid") << QByteArray("4,9600\r\n") << QByteArray("1,11,0,1\r\n");
        QTest::newRow("binary") << QByteArray("\x00\xFF\x01", 3) << QByteArray("\xFE\xFF\x00\x31", 4);
        // Values that the panels' own save buttons would refuse.
        QTest::newRow("port 0, address 0") << QByteArray("0,9600\r\n") << QByteArray("0,10,160,0\r\n");
        QTest::newRow("port 26, negative address")
            << QByteArray("26,9600\r\n") << QByteArray("-32768,10,160,32767\r\n");
        QTest::newRow("unlisted speed, address 251") << QByteArray("4,1200\r\n") << QByteArray("251,1,40,1\r\n");
        QTest::newRow("negative port, no channels") << QByteArray("-4,9600\r\n") << QByteArray("1,-1,40,1\r\n");
    }
    void damagedSettings()
    {
        QFETCH(QByteArray, commSet);
        QFETCH(QByteArray, modSet);
        TestWindow damaged(commSet, modSet);
        QCOMPARE(damaged.state().CommPortNumber, qint16(4));
        QCOMPARE(damaged.state().BaudRate, qint16(9600));
        QCOMPARE(damaged.state().DeviceAddress, qint16(1));
        QCOMPARE(damaged.state().ChannelCount, qint16(1));
        QCOMPARE(damaged.state().SensorsPerChannel, qint16(40));
        QCOMPARE(damaged.state().ModuleCount, qint16(1));
        QCOMPARE(damaged->txtSta->text(), QString("1"));
        QCOMPARE(damaged->Combo1->currentText(), QString("COM4"));
        QCOMPARE(damaged->Combo2->currentText(), QString("9600"));
        QCOMPARE(damaged->grid.FrameShow[0]->boxCount(), 40);
        QVERIFY(damaged.dialogs.messages.isEmpty());
    }

    void userListIsRead()
    {
        TestWindow w("4,9600\r\n", "1,1,40,1\r\n", {{"login.set", "\"admin\",\"pw\"\r\n\"tech\",\"\"\r\n\"cut\""}});
        QCOMPARE(w.state().UserNames[0], QString("admin"));
        QCOMPARE(w.state().UserPasswords[0], QString("pw"));
        QCOMPARE(w.state().UserNames[1], QString("tech"));
        QCOMPARE(w.state().UserNames[2], QString());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
