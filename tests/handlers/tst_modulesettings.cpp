#include "handlers/Alarms.h"
#include "handlers/CableView.h"
#include "monitor/FrameText.h"
#include "sim/SimulatedTransport.h"
#include "support/TestWindow.h"

#include <QTextEdit>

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
        // Saved settings hold at once; refused ones leave the layout of the start.
        QCOMPARE(w->grid.FrameShow[0]->boxCount(), file.isEmpty() ? 40 : file.split(',')[2].toInt());
    }

    // After saving 3 channels of 20 over a module of 10 x 160 that fell silent: the grid shows three
    // groups of 20, the all-channel read asks for three channels of 20, the single read's channel is
    // one of them, and the alarms and the cable map of the old layout are gone.
    void savedLayoutHoldsAtOnce()
    {
        sim::ModuleState state; // a value at every position: no fault to raise an alarm
        for (sim::Channel& channel : state.channels)
            channel.values.fill(sim::RawOfHundredths(2150));
        auto* module = new sim::SimulatedTransport(state);
        module->module().setFault({sim::FaultKind::NoAnswer, 0, true});
        TestWindow w(module, "4,19200\r\n", "1,10,160,1\r\n");
        w->cmdOnceDo1->click(); // ten channels without an answer: 1,600 silent sensors
        handlers::Alarms& alarms = w.handlers().alarms;
        QCOMPARE(int(alarms.list().active().size()), 1600);

        module->module().setFault({});
        w->txtDoADDress->setText("1");
        w->txtChnnelNum->setText("3");
        w->txtMaxofSensor->setText("20");
        w->cmdSaveSet->click();
        QCOMPARE(w.dialogs.texts(), QStringList{"设备初始设置保存成功"});
        QCOMPARE(w.readFile("ModSet.set"), QByteArray("1,3,20,1\r\n"));

        QStringList shown;
        for (const ui::ValueGroup* group : w->grid.FrameShow)
            if (!group->isHidden())
                shown << QString::number(group->boxCount());
        QCOMPARE(shown, QStringList({"20", "20", "20"}));
        QCOMPARE(w->grid.box(1, 0)->text(), QString("0"));
        QVERIFY(!w->grid.box(1, 0)->fillColor().isValid());
        QCOMPARE(w->txtDataLength->text(), QString("20"));
        QCOMPARE(w->txtChannel->text(), QString("3"));
        QVERIFY(alarms.list().active().empty());
        QCOMPARE(w->cmdAlarms->text(), QString("报警 0"));
        handlers::CableView& cable = w.handlers().cableView;
        QCOMPARE(std::pair(cable.map().channels(), cable.map().positions()), std::pair(3, 20));

        const monitor::FrameRing& ring = w.handlers().trafficMonitor.ring();
        const std::size_t before = ring.size();
        w->cmdOnceDo1->click();
        QStringList asked;
        for (std::size_t i = before; i < ring.size(); ++i)
            if (const monitor::Frame frame = ring.at(i); frame.direction == monitor::Direction::Sent)
                asked << monitor::HexText(frame.bytes).left(17);
        QCOMPARE(asked, QStringList({"01 03 01 01 00 14", "01 03 02 01 00 14", "01 03 03 01 00 14"}));
        for (int c = 1; c <= 3; ++c)
            for (int r = 0; r < 20; ++r)
                QCOMPARE(w->grid.box(c, r)->foreColor(), QColor(Qt::black));
        QCOMPARE(w.state().RequestChannel, std::uint8_t(4)); // three channels read
        QVERIFY(alarms.list().active().empty());

        w->comDoOnce->click(); // channel 3, whose group exists
        QVERIFY2(w->txtState->toPlainText().startsWith(" 01 03 28"), qPrintable(w->txtState->toPlainText()));
        QCOMPARE(w->grid.box(3, 0)->foreColor(), QColor(Qt::black));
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
