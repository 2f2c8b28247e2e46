// The serial-number commands end to end against the simulated module, with real line timing.

#include "support/TestWindow.h"

#include "serial/Frame.h"
#include "sim/SimulatedTransport.h"
#include "ui/ObservationWindow.h"
#include "ui/StatusLamps.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {

QString RomText(const sim::Rom& rom)
{
    return QString::fromStdString(serial::SerialText(rom));
}

// A module whose channel 2 has three sensors attached but an empty table, and whose channel 4
// has a single sensor on the bench.
sim::ModuleState BenchState()
{
    std::string error;
    auto state = sim::ParseState("address 1\nturnaround 10\nchannel 2 sensors 3 from 20.00 stored 0\n"
                                 "channel 4 sensors 1 from 20.00 stored 0\n",
                                 &error);
    Q_ASSERT_X(state, "BenchState", error.c_str());
    return *state;
}

} // namespace

class TestSerialsOnSim : public QObject {
    Q_OBJECT
private slots:
    // Search fills the module's table, reading lists it, the save writes it.
    void searchThenReadThenSave()
    {
        auto* line = new sim::SimulatedTransport(BenchState());
        TestWindow w(line);
        w->txtSearchChannel->setText("1");
        w->txtSearchNum->setText("4");
        w->cmdAutoSearch->click();
        QTRY_VERIFY(ui::ObservationWindow(w->txtSn).Text().contains("通道4"));
        QCOMPARE(ui::ObservationWindow(w->txtSn).Text(),
                 QString("01#设备下：\r\n通道1 发现传感器个数为：00\r\n通道2 发现传感器个数为：03\r\n"
                         "通道3 发现传感器个数为：00\r\n通道4 发现传感器个数为：01\r\n"));
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgConnected);

        w->txtChnId->setText("2");
        w->TXTsensorID->setText("4");
        w->cmdReadSensorID->click();
        QTRY_COMPARE(w->txtSn->document()->blockCount(), 2 + 4 + 1);
        const auto& attached = line->module().state().channels[1].attached;
        QString expected = "01#设备,通道02下：\r\n4\r\n";
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(w.state().ReadSerials[k], RomText(attached[k]));
            expected += '"' + RomText(attached[k]) + "\"\r\n";
        }
        expected += "\"00 00 00 00 00 00 00 00\"\r\n";
        QCOMPARE(ui::ObservationWindow(w->txtSn).Text(), expected);
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgConnected);

        QDir(w.dir.path()).mkdir("txt");
        w.dialogs.fileAnswers = {w.path("txt/channel2")};
        w->cmdSaveSn->click();
        QCOMPARE(w.readFile("txt/channel2.txt"),
                 "4\r\n\"" + RomText(attached[0]).toLatin1() + "\"\r\n\"" + RomText(attached[1]).toLatin1() + "\"\r\n\""
                     + RomText(attached[2]).toLatin1() + "\"\r\n\"00 00 00 00 00 00 00 00\"\r\n");
        QVERIFY(w.dialogs.messages.isEmpty());

        // The import takes the saved file back unchanged.
        w.dialogs.fileAnswers = {w.path("txt/channel2.txt")};
        w->cmdOpenFile->click();
        QCOMPARE(w.state().ImportedCount, qint16(4));
        for (int k = 0; k < 3; ++k)
            QCOMPARE(w.state().ImportedSerials[k + 1], RomText(attached[k]));
        QCOMPARE(w.state().ImportedSerials[4], QString("00 00 00 00 00 00 00 00"));
        QVERIFY(w.dialogs.messages.isEmpty());
    }

    // One sensor on the wire is read in; several cannot be told apart.
    void readIn()
    {
        auto* line = new sim::SimulatedTransport(BenchState());
        TestWindow w(line);
        w->txtObjChnid->setText("4");
        w->txtSensorReadID->setText("5");
        w->cmdAutoInput->click();
        QCOMPARE(w->txtSensorReadID->text(), QString("6"));
        const sim::Rom rom = line->module().state().channels[3].attached[0];
        const QString success = "01#设备下：\r\n通道 04 编号05 ->序列号：识别  [成功]\r\n\"" + RomText(rom) + "\"\r\n";
        QTRY_COMPARE(ui::ObservationWindow(w->txtSn).Text(), success);
        QCOMPARE(ui::ObservationWindow(w->txtSn).ColorAt(10), QColor(0, 0, 255));
        QCOMPARE(line->module().state().channels[3].stored[4], rom);

        w->txtObjChnid->setText("2");
        w->cmdAutoInput->click();
        QTRY_VERIFY(ui::ObservationWindow(w->txtSn).Text().contains("[失败]"));
        QCOMPARE(ui::ObservationWindow(w->txtSn).Text(),
                 QString("01#设备下：\r\n通道 02 编号06 ->序列号：识别  [失败]\r\n\"00 00 00 00 00 00 00 00\"\r\n"));
        QCOMPARE(ui::ObservationWindow(w->txtSn).ColorAt(10), QColor(255, 0, 0));
    }
};

QTEST_MAIN(TestSerialsOnSim)
#include "tst_serialsonsim.moc"
