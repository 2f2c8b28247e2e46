#include "support/TestWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestModuleSettings : public QObject {
    Q_OBJECT
private slots:
    // Boxes: address, channels, sensors, modules. The checks run channels, address, sensors.
    void save_data()
    {
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("file");
        const QString saved = "设备初始设置保存成功";
        const QString channels = "模块通道数最大为1，最大为10，请检查后再保存";
        const QString address = "设备地址最小值为1，最大为250，请检查后再保存";
        const QString sensors = "一个通道最多接传感器数为160，最少为1，请检查后再保存";
        QTest::newRow("design") << QStringList{"1", "1", "40", "1"} << saved << QByteArray("1,1,40,1\r\n");
        QTest::newRow("channels 0") << QStringList{"0", "0", "40", "1"} << channels << QByteArray();
        QTest::newRow("channels 11, address 0") << QStringList{"0", "11", "40", "1"} << channels << QByteArray();
        QTest::newRow("channels 10.5") << QStringList{"1", "10.5", "40", "1"} << channels << QByteArray();
        QTest::newRow("address 251") << QStringList{"251", "1", "40", "1"} << address << QByteArray();
        QTest::newRow("sensors 161") << QStringList{"1", "1", "161", "1"} << sensors << QByteArray();
        QTest::newRow("limits pass") << QStringList{"250", "10", "160", "1"} << saved << QByteArray("250,10,160,1\r\n");
        QTest::newRow("fractions rounded down") << QStringList{"2.7", "2.9", "40", "300"} << saved << QByteArray("2,2,40,300\r\n");
        // Below 1 would be written as something the next start refuses as damaged.
        QTest::newRow("negative address") << QStringList{"-32768", "10", "160", "1"} << address << QByteArray();
        QTest::newRow("address 0.5") << QStringList{"0.5", "1", "40", "1"} << address << QByteArray();
        QTest::newRow("negative sensors") << QStringList{"1", "1", "-40", "1"} << sensors << QByteArray();
        QTest::newRow("no number") << QStringList{"1", "1", "40", "many"} << "“模块设置 - 模块总数”中的“many”不是 -32768 到 32767 之间的数，命令未发送。" << QByteArray();
        QTest::newRow("beyond 16 bits") << QStringList{"1", "1", "40", "40000"} << "“模块设置 - 模块总数”中的“40000”不是 -32768 到 32767 之间的数，命令未发送。" << QByteArray();
    }
    void save()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, message);
        QFETCH(QByteArray, file);
        TestWindow w("4,9600\r\n", "");
        w->txtDoADDress->setText(boxes[0]);
        w->txtChnnelNum->setText(boxes[1]);
        w->txtMaxofSensor->setText(boxes[2]);
        w->txtModuleNum->setText(boxes[3]);
        w->cmdSaveSet->click();
        QCOMPARE(w.dialogs.texts(), QStringList{message});
        QCOMPARE(w.readFile("ModSet.set"), file);
        QCOMPARE(w.dialogs.messages.first().title, file.isEmpty() ? ui::ApplicationTitle : QString("系统提示"));
        QCOMPARE(w->grid.FrameShow[0]->boxCount(), 40); // takes effect at the next start
    }

    void failedWriteIsReported()
    {
        TestWindow w;
        QFile::remove(w.path("ModSet.set"));
        QVERIFY(QDir(w.dir.path()).mkdir("ModSet.set")); // a folder where the file should go
        w->cmdSaveSet->click();
        QCOMPARE(w.dialogs.messages.size(), 1);
        QVERIFY(w.dialogs.messages.first().text.startsWith("设备初始设置保存失败"));
    }
};

QTEST_MAIN(TestModuleSettings)
#include "tst_modulesettings.moc"
