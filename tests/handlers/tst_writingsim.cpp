// Writing imported serial numbers into the simulated module over the in-process line, the batch
// driven by its own timer ticks and each tick's answer awaited before the next.

#include "sim/SimulatedTransport.h"
#include "support/ImportedList.h"
#include "ui/MainWindow.h"
#include "ui/ObservationWindow.h"
#include "window/ToolWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {

// A main window whose line ends at the simulated module (address 1, 40 sensors on channel 1).
struct SimWindow {
    explicit SimWindow(const QByteArray& modSet = "1,1,40,1\r\n")
    {
        writeFile("comm.set", "4,19200\r\n");
        writeFile("ModSet.set", modSet);
        line = new sim::SimulatedTransport;
        QObject::connect(line, &serial::SerialTransport::bytesArrived, [this](const QByteArray& bytes) { arrived += bytes.size(); });
        tool = std::make_unique<window::ToolWindow>(line, dialogs, dir.path());
        tool->Load();
        window = &tool->view();
        // The batch timer's own ticks would come in the middle of a test: the test runs them itself.
        window->txtTimer5->setText("65535");
    }
    void writeFile(const QString& name, const QByteArray& content)
    {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    void import(const QStringList& entries)
    {
        writeFile("list.txt", ListFile(entries));
        dialogs.fileAnswers.append(dir.filePath("list.txt"));
        window->cmdOpenFile->click();
    }
    sim::Rom stored(int channel, int position) const
    {
        return line->module().state().channels[channel - 1].stored[position - 1];
    }
    int reportLines() const { return static_cast<int>(ui::ObservationWindow(window->txtSn).Text().count("\r\n")); }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    sim::SimulatedTransport* line = nullptr;
    qsizetype arrived = 0; // bytes off the line
    std::unique_ptr<window::ToolWindow> tool;
    ui::MainWindow* window = nullptr;
};

sim::Rom romOf(const QString& entry)
{
    const QByteArray bytes = HexBytes(entry.toLatin1());
    sim::Rom rom{};
    std::copy(bytes.begin(), bytes.end(), rom.begin());
    return rom;
}

QString line(const QString& channel, int position, bool ok)
{
    return QStringLiteral("导入到 %1通道 %2#位置 %3\r\n").arg(channel).arg(position, 2, 10, QLatin1Char('0')).arg(ok ? "[成功]" : "[失败]");
}

// Runs the batch tick by tick, each write answered before the next tick; returns the ticks run.
int runBatch(SimWindow& w, int maxTicks)
{
    int ticks = 0;
    while (w.window->Timer5->isTicking() && ticks < maxTicks) {
        const int before = w.reportLines();
        // A tick that writes shows its frame in the command box.
        w.window->txtCommand->clear();
        w.arrived = 0;
        w.window->Timer5->Tick();
        ++ticks;
        if (w.window->txtCommand->text().isEmpty())
            continue;
        // The report comes with the 13th byte of the 14-byte answer; at any usable interval the last
        // one is in long before the next tick, and a tick before it would take it for the next answer.
        if (!QTest::qWaitFor([&] { return w.reportLines() > before && w.arrived == 14; }, 2000))
            return -1;
    }
    return ticks;
}

} // namespace

class TestWritingSim : public QObject {
    Q_OBJECT
private slots:
    void batchOfThree()
    {
        SimWindow w;
        const sim::Rom fourth = w.stored(1, 4);
        const QStringList entries = ListSerials(3);
        w.import(entries);
        w.window->cmdWriteAllSn->click();
        QCOMPARE(runBatch(w, 10), 4);
        QCOMPARE(w.dialogs.texts(), QStringList{"操作结束"});
        QCOMPARE(w.window->txtObjSensorid->text(), QString("4"));
        QCOMPARE(ui::ObservationWindow(w.window->txtSn).Text(), line("01", 1, true) + line("01", 2, true) + line("01", 3, true));
        for (int p = 1; p <= 3; ++p)
            QCOMPARE(w.stored(1, p), romOf(entries[p - 1]));
        QCOMPARE(w.stored(1, 4), fourth);
    }

    void batchLongerThanTheChannel()
    {
        SimWindow w;
        const QStringList entries = ListSerials(50);
        w.import(entries);
        w.window->cmdWriteAllSn->click();
        QCOMPARE(runBatch(w, 41), 41);
        QCOMPARE(w.window->txtObjSensorid->text(), QString("41"));
        QVERIFY(w.dialogs.messages.isEmpty());
        QCOMPARE(runBatch(w, 10), 1);
        QCOMPARE(w.dialogs.texts(), QStringList{"操作结束"});
        QCOMPARE(w.reportLines(), 40);
        for (int p = 1; p <= 40; ++p)
            QCOMPARE(w.stored(1, p), romOf(entries[p - 1]));
        QVERIFY(!ui::ObservationWindow(w.window->txtSn).Text().contains("[失败]"));
    }

    // The module refuses a channel it does not have: the answer carries no family code.
    void refusedWriteIsReportedRed()
    {
        SimWindow w;
        w.import(ListSerials(2));
        w.window->txtObjChannelID->setText("11");
        ui::ObservationWindow sn(w.window->txtSn);
        const QString listed = sn.Text();
        w.window->cmdFirst->click();
        QTRY_COMPARE(sn.Text(), listed + line("11", 1, false));
        QCOMPARE(sn.ColorAt(listed.size()), QColor(255, 0, 0));
        QCOMPARE(sn.ColorAt(0), QColor(Qt::black));
    }
};

QTEST_MAIN(TestWritingSim)
#include "tst_writingsim.moc"
