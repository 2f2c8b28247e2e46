// The comparison of positions and the replacement of a failed sensor in the window, against the
// simulated module with real line timing.

#include "support/TestWindow.h"

#include "sensors/ComparisonTable.h"
#include "serial/Frame.h"
#include "sim/SimulatedTransport.h"
#include "ui/SensorCompareWindow.h"
#include "ui/Twips.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using sensors::ComparisonTable;

namespace {

QString RomText(const sim::Rom& rom)
{
    return QString::fromStdString(serial::SerialText(rom));
}

// Channel 1: four sensors stored and attached, position 2 reading "未识别"; channel 3: three attached,
// the first two stored; channel 4: two stored and attached.
sim::ModuleState CableState()
{
    std::string error;
    auto state = sim::ParseState("channel 1 sensors 4 from 20.00\nchannel 3 sensors 3 from 21.00 stored 2\n"
                                 "channel 4 sensors 2 from 22.00\nvalue 1 2 not-recognised\n", &error);
    Q_ASSERT_X(state, "CableState", error.c_str());
    return *state;
}

const sim::Rom Fresh{0x28, 0x5C, 0xEC, 0x1E, 0x0F, 0x16, 0x03, 0x9A};

class Bench {
public:
    explicit Bench(TestWindow::Files files = {})
        : line(new sim::SimulatedTransport(CableState()))
        , w(line, "4,9600\r\n", "1,1,40,1\r\n", files)
    {
    }

    sim::Channel& channel() { return line->module().state().channels[0]; }
    const ComparisonTable& table() { return w.handlers().sensorIdentity.table(); }
    ui::SensorCompareWindow* view() { return w.handlers().sensorIdentity.view(); }
    QString cell(int row, int column) { return table().index(row, column).data().toString(); }

    // Compares and waits for the table.
    bool compare()
    {
        if (view())
            view()->cmdCompareAgain->click();
        else
            w->cmdCompare->click();
        return compared();
    }
    bool compared()
    {
        return QTest::qWaitFor([this] { return view()->lblCompareNote->text().contains("不正常"); }, 5000);
    }
    // The rows the list shows, through the filter: their positions.
    QList<int> shownPositions()
    {
        QList<int> positions;
        const QAbstractItemModel* shown = view()->lstCompare->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            positions << shown->index(row, ComparisonTable::PositionColumn).data().toInt();
        return positions;
    }

    // The new sensor alone on the wire, and the replacement of position 2 asked for: the instruction
    // to attach it is answered OK, the question that follows the read-in with `answer`.
    void replacePosition2(ui::MsgAnswer answer)
    {
        channel().attached = {Fresh};
        view()->selectRow(1);
        w.dialogs.answers = {ui::MsgAnswer::Ok, answer};
        view()->cmdReplace->click();
    }

    sim::SimulatedTransport* line;
    TestWindow w;
};

} // namespace

class TestSensorIdentity : public QObject {
    Q_OBJECT
private slots:
    void compareShowsStates()
    {
        Bench b;
        b.w.writeFile("sensors.csv", RomText(b.channel().stored[0]).toLatin1() + ",north wall 2 m,-0.30\n");
        QVERIFY(b.compare());
        QCOMPARE(b.table().rowCount(), int(b.w.state().SensorsPerChannel));
        QCOMPARE(b.cell(0, ComparisonTable::StateColumn), QString("正常"));
        QCOMPARE(b.cell(0, ComparisonTable::AliasColumn), QString("north wall 2 m"));
        QCOMPARE(b.cell(1, ComparisonTable::StateColumn), QString("缺失"));
        QCOMPARE(b.cell(1, ComparisonTable::StoredColumn), RomText(b.channel().stored[1]));
        QVERIFY(b.cell(1, ComparisonTable::FoundColumn).isEmpty());
        QCOMPARE(b.cell(4, ComparisonTable::StateColumn), QString("正常")); // nothing there, nothing expected
        QVERIFY(b.view()->lblCompareNote->text().contains("1 个不正常"));
        // The missing row is coloured, the ok one not.
        b.view()->chkCompareDifferences->setChecked(false);
        const QAbstractItemModel* shown = b.view()->lstCompare->model();
        QVERIFY(shown->index(1, 0).data(Qt::BackgroundRole).isValid());
        QVERIFY(!shown->index(0, 0).data(Qt::BackgroundRole).isValid());
        QVERIFY(b.w.dialogs.messages.isEmpty());

        // The imported list expects the first two the other way round.
        b.w.state().ImportedCount = 2;
        b.w.state().ImportedSerials[1] = RomText(b.channel().stored[1]);
        b.w.state().ImportedSerials[2] = RomText(b.channel().stored[0]);
        QVERIFY(b.compare());
        QCOMPARE(b.cell(0, ComparisonTable::StateColumn), QString("移位"));
        QCOMPARE(b.cell(0, ComparisonTable::ExpectedColumn), RomText(b.channel().stored[1]));

        // Every read of the stored list is kept in the settings folder.
        QVERIFY(b.w.readFile("known-serials.csv").contains("1,1,4,\"" + RomText(b.channel().stored[3]).toLatin1() + "\""));
    }

    // The window compares the channel chosen in it, whatever the sensor tab says; the filter leaves the
    // positions that are not ok, and is on by default only when there are any.
    void channelChoiceAndFilter()
    {
        Bench b;
        b.w->txtChnId->setText("4");
        QVERIFY(b.compare());
        QCOMPARE(b.view()->channel(), 4); // at first the sensor tab's
        QCOMPARE(b.cell(0, ComparisonTable::ChannelColumn), QString("4"));
        QVERIFY(!b.view()->chkCompareDifferences->isChecked()); // all ok: every row shown
        QCOMPARE(b.shownPositions().size(), b.w.state().SensorsPerChannel);

        b.view()->setChannel(1);
        QVERIFY(b.compared());
        QCOMPARE(b.cell(0, ComparisonTable::ChannelColumn), QString("1"));
        QVERIFY(b.view()->lblCompareNote->text().contains("通道 1："));
        QVERIFY(b.view()->chkCompareDifferences->isChecked());
        QCOMPARE(b.shownPositions(), QList<int>{2});
        QCOMPARE(b.view()->lstCompare->model()->index(0, ComparisonTable::StateColumn).data().toString(), QString("缺失"));
        b.view()->chkCompareDifferences->setChecked(false);
        QCOMPARE(b.shownPositions().size(), b.w.state().SensorsPerChannel);
        b.view()->chkCompareDifferences->setChecked(true);

        // The sensor tab's channel changes; the window keeps its own.
        b.w->txtChnId->setText("4");
        QVERIFY(b.compare());
        QCOMPARE(b.cell(0, ComparisonTable::ChannelColumn), QString("1"));
        // A row chosen through the filter is the table's row.
        b.view()->selectRow(1);
        QCOMPARE(b.view()->selectedRow(), std::optional(1));
        b.view()->selectRow(0); // hidden by the filter
        QCOMPARE(b.view()->selectedRow(), std::nullopt);

        // A channel chosen while a comparison is on the line is compared after it, not over it.
        b.view()->setChannel(4);
        b.view()->setChannel(3);
        QVERIFY(b.compared());
        QTest::qWait(300);
        QCOMPARE(b.cell(0, ComparisonTable::ChannelColumn), QString("3"));
        QVERIFY(b.w.dialogs.messages.isEmpty());
    }

    // A position that reads a value with nothing stored is not ok.
    void readsNotStored()
    {
        Bench b;
        QVERIFY(b.compare());
        b.view()->setChannel(3);
        QVERIFY(b.compared());
        QCOMPARE(b.shownPositions(), QList<int>{3});
        QCOMPARE(b.cell(2, ComparisonTable::StateColumn), QString("有读数未存储"));
        QVERIFY(b.cell(2, ComparisonTable::StoredColumn).isEmpty());
        QVERIFY(b.view()->lstCompare->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
        QVERIFY(b.view()->lblCompareNote->text().contains("1 个不正常"));
    }

    void exportThroughTheDialogs()
    {
        Bench b;
        QVERIFY(b.compare());
        b.w.dialogs.fileAnswers = {std::nullopt};
        b.view()->cmdCompareExport->click();
        QVERIFY(!QFile::exists(b.w.path("compare.csv")));
        b.w.dialogs.fileAnswers = {b.w.path("compare.csv")};
        b.view()->cmdCompareExport->click();
        const QList<QByteArray> lines = b.w.readFile("compare.csv").split('\n');
        QCOMPARE(lines.size(), b.w.state().SensorsPerChannel + 2);
        QCOMPARE(lines[0], QByteArray("\"channel\",\"position\",\"expected\",\"stored\",\"found\",\"state\"\r"));
        QCOMPARE(lines[2], "1,2,\"\",\"" + RomText(b.channel().stored[1]).toLatin1() + "\",\"\",\"missing\"\r");
    }

    void replaceConfirmed()
    {
        Bench b;
        QVERIFY(b.compare());
        const sim::Rom old = b.channel().stored[1];
        b.replacePosition2(ui::MsgAnswer::Ok);
        QTRY_VERIFY(QFile::exists(b.w.path("replacements.csv")));
        QCOMPARE(b.channel().stored[1], Fresh);
        // First what to attach, before anything is read in; then the question with both serial numbers.
        QCOMPARE(b.w.dialogs.messages.at(0).text, QString("请只在通道1上接入新传感器，然后继续"));
        QCOMPARE(b.w.dialogs.messages.at(0).buttons, ui::MsgButtons::OkCancel);
        const QString question = b.w.dialogs.messages.at(1).text;
        QVERIFY2(question.contains(RomText(old)) && question.contains(RomText(Fresh)), qPrintable(question));
        QCOMPARE(b.w.dialogs.messages.at(1).buttons, ui::MsgButtons::OkCancel);
        QVERIFY(b.w.readFile("replacements.csv").contains(",1,1,2,\"" + RomText(old).toLatin1() + "\",\""
                                                          + RomText(Fresh).toLatin1() + "\"\r\n"));
        QVERIFY(QTest::qWaitFor([&] { return b.view()->lblCompareNote->text().contains("不正常"); }, 5000));
        // Then what was written where.
        QCOMPARE(b.w.dialogs.messages.size(), 3);
        const QString done = b.w.dialogs.messages.at(2).text;
        QVERIFY2(done.contains("通道1 位置 2") && done.contains(RomText(old) + " -> " + RomText(Fresh))
                     && done.contains("replacements.csv"),
                 qPrintable(done));
        QCOMPARE(b.w.dialogs.messages.at(2).buttons, ui::MsgButtons::Ok);
    }

    // The read-in took the sensor in; a cancel puts the old entry back and records nothing.
    void replaceCancelled()
    {
        Bench b;
        QVERIFY(b.compare());
        const auto before = b.channel().stored;
        b.replacePosition2(ui::MsgAnswer::Cancel);
        QTRY_COMPARE(b.w.dialogs.messages.size(), 2);
        QVERIFY(QTest::qWaitFor([&] { return b.view()->lblCompareNote->text().contains("不正常"); }, 5000));
        QCOMPARE(b.channel().stored, before);
        QVERIFY(!QFile::exists(b.w.path("replacements.csv")));
    }

    void replaceThatDoesNotTake()
    {
        Bench b;
        QVERIFY(b.compare());
        b.line->module().setFault({sim::FaultKind::TableLocked, 0, true});
        b.replacePosition2(ui::MsgAnswer::Ok);
        QTRY_COMPARE(b.w.dialogs.messages.size(), 3);
        QVERIFY2(b.w.dialogs.messages[2].text.contains("读回的序列号是 " + RomText(b.channel().stored[1])),
                 qPrintable(b.w.dialogs.messages[2].text));
        QVERIFY(!QFile::exists(b.w.path("replacements.csv")));
    }

    void replaceWithTwoSensorsAttached()
    {
        Bench b;
        QVERIFY(b.compare());
        const auto before = b.channel().stored;
        b.view()->selectRow(1);
        b.view()->cmdReplace->click();
        QTRY_COMPARE(b.w.dialogs.messages.size(), 2);
        QVERIFY2(b.w.dialogs.messages[1].text.contains("只接入新传感器"), qPrintable(b.w.dialogs.messages[1].text));
        QCOMPARE(b.channel().stored, before);
        QVERIFY(!QFile::exists(b.w.path("replacements.csv")));
        QVERIFY(b.compared()); // compared again after the attempt

        // A position in order is not offered for replacement.
        b.view()->chkCompareDifferences->setChecked(false);
        b.view()->selectRow(0);
        b.view()->cmdReplace->click();
        QCOMPARE(b.w.dialogs.messages.size(), 3);
        QVERIFY(b.w.dialogs.messages[2].text.contains("请先选择"));

        // Told to attach the new sensor, the technician cancels: nothing goes out.
        b.view()->selectRow(1);
        b.w.dialogs.answers = {ui::MsgAnswer::Cancel};
        b.view()->cmdReplace->click();
        QTest::qWait(200);
        QCOMPARE(b.w.dialogs.messages.size(), 4);
        QVERIFY(b.w.dialogs.messages[3].text.startsWith("请只在通道1上接入新传感器"));
        QVERIFY2(b.view()->lblCompareNote->text().contains("不正常"), qPrintable(b.view()->lblCompareNote->text()));
    }

    // A comparison of another channel that fails leaves no rows of the earlier one to replace on it.
    void replaceAfterAFailedCompareOfAnotherChannel()
    {
        Bench b;
        QVERIFY(b.compare());
        b.line->module().setFault({sim::FaultKind::BadCrc, 0, false});
        b.view()->setChannel(2);
        QTRY_COMPARE(b.w.dialogs.messages.size(), 1);
        b.channel().attached = {Fresh};
        b.view()->selectRow(1);
        b.view()->cmdReplace->click();
        QTest::qWait(300);
        QCOMPARE(b.w.dialogs.messages.size(), 2);
        QVERIFY2(b.w.dialogs.messages[1].text.contains("请先选择"), qPrintable(b.w.dialogs.messages[1].text));
        QVERIFY(!QFile::exists(b.w.path("replacements.csv")));
    }

    // A module that does not answer, or answers cut short, and a closed port: the comparison and the
    // replacement each end by saying why, nothing is recorded, and the next comparison runs.
    void failuresAreSaid_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<int>("fault"); // a sim::FaultKind; None: the port is closed
        QTest::addColumn<QString>("said");
        const int silent = int(sim::FaultKind::NoAnswer);
        const int cut = int(sim::FaultKind::Truncated);
        QTest::newRow("compare, no answer") << false << silent << "地址 1 通道 1 未能比较：地址 1 在 3000 ms 内无应答";
        QTest::newRow("compare, cut short") << false << cut << "地址 1 通道 1 未能比较：应答不完整：收到 20/325 字节";
        QTest::newRow("compare, port closed") << false << int(sim::FaultKind::None) << "地址 1 通道 1 未能比较：端口未打开：COM4";
        QTest::newRow("replace, no answer") << true << silent << "通道 1 位置 2 的更换已停止：地址 1 在 3000 ms 内无应答";
        QTest::newRow("replace, port closed") << true << int(sim::FaultKind::None) << "通道 1 位置 2 的更换已停止：端口未打开：COM4";
    }
    void failuresAreSaid()
    {
        QFETCH(bool, replace);
        QFETCH(int, fault);
        QFETCH(QString, said);
        Bench b;
        QVERIFY(b.compare());
        const auto before = b.channel().stored;
        if (fault == int(sim::FaultKind::None))
            b.w->cmdCloseComm->click();
        else
            b.line->module().setFault({sim::FaultKind(fault), 20, true});
        if (replace)
            b.replacePosition2(ui::MsgAnswer::Ok);
        else
            b.view()->cmdCompareAgain->click();
        const int sayings = replace ? 2 : 1;
        QTRY_COMPARE_WITH_TIMEOUT(b.w.dialogs.messages.size(), sayings, 8000);
        QVERIFY2(b.w.dialogs.messages.last().text.startsWith(said), qPrintable(b.w.dialogs.messages.last().text));
        QVERIFY2(b.view()->lblCompareNote->text().startsWith(said), qPrintable(b.view()->lblCompareNote->text()));
        QCOMPARE(b.channel().stored, before);
        QVERIFY(!QFile::exists(b.w.path("replacements.csv")));

        // Nothing is left waiting: with the module heard again, the next comparison runs.
        b.line->module().setFault({});
        if (fault == int(sim::FaultKind::None))
            b.w->cmdOpenComm->click();
        QVERIFY(b.compare());
        QCOMPARE(b.w.dialogs.messages.size(), sayings);
    }

    // Clicked while the all-channel read is on the line: the comparison goes out after it, not over it.
    void compareDuringAnAllChannelRead()
    {
        Bench b;
        QVERIFY(b.compare());
        QTimer::singleShot(30, [&] { b.view()->cmdCompareAgain->click(); });
        b.w->cmdOnceDo1->click(); // returns when the read has ended
        QVERIFY2(QTest::qWaitFor([&] { return b.view()->lblCompareNote->text().contains("1 个不正常"); }, 5000),
                 qPrintable(b.view()->lblCompareNote->text()));
        QVERIFY(b.w.dialogs.messages.isEmpty());
    }

    // sensors.csv names the sensors the stored list puts at each position: the grid shows the
    // corrected value, its tooltip both, screen readers hear the alias; the log gets both columns.
    void namesAndOffsets()
    {
        const QByteArray first = RomText(CableState().channels[0].attached[0]).toLatin1();
        const QByteArray second = RomText(CableState().channels[0].attached[1]).toLatin1();
        Bench b({{"sensors.csv", "serial,alias,offset\n" + first + ",north wall 2 m,-0.30\n" + second + ",door,+1\n"}});
        QVERIFY(b.w.dialogs.messages.isEmpty());
        QVERIFY(b.compare()); // the stored list becomes known
        b.w.dialogs.fileAnswers = {b.w.path("log.csv")};
        b.w->cmdLog->click();
        b.w->txtChannel->setText("1");
        b.w->txtDataLength->setText("3");
        b.w->comDoOnce->click();

        ui::GridItem* named = b.w->grid.box(1, 0);
        QCOMPARE(named->text(), QString("19.70"));
        QVERIFY2(named->toolTip().contains("north wall 2 m") && named->toolTip().contains(QString::fromLatin1(first))
                     && named->toolTip().contains("20.00") && named->toolTip().contains("19.70")
                     && named->toolTip().contains("-0.30"),
                 qPrintable(named->toolTip()));
        QVERIFY(QAccessible::queryAccessibleInterface(named)->text(QAccessible::Name).contains("north wall 2 m"));
        // Hovering over the box shows it.
        const QPoint inBox = ui::twips::toPixels(named->geometry()).center();
        QHelpEvent hover(QEvent::ToolTip, inBox, named->group()->mapToGlobal(inBox));
        QApplication::sendEvent(named->group(), &hover);
        QTRY_COMPARE(QToolTip::text(), named->toolTip());
        QCOMPARE(b.w->grid.box(1, 1)->text(), QString("未识别")); // a fault word is never corrected
        QCOMPARE(b.w->grid.box(1, 2)->text(), QString("20.10")); // not named: as read
        QVERIFY(b.w->grid.box(1, 2)->toolTip().isEmpty());
        // The cable view's cells say who sits there: serial number always once known, alias when named.
        const QString namedCell = b.w.handlers().cableView.cellText(1, 1);
        QVERIFY2(namedCell.contains(QString::fromLatin1(first)) && namedCell.contains("north wall 2 m"), qPrintable(namedCell));
        const QString third = RomText(CableState().channels[0].attached[2]);
        QVERIFY2(b.w.handlers().cableView.cellText(1, 3).endsWith("序列号 " + third), qPrintable(b.w.handlers().cableView.cellText(1, 3)));

        const QList<QByteArray> log = b.w.readFile("log.csv").split('\n');
        QVERIFY2(log[0].endsWith(",\"value\",\"alias\",\"corrected\"\r"), log[0].constData());
        QVERIFY2(log[1].endsWith(",2000,\"20.00\",20.00,\"north wall 2 m\",\"19.70\"\r"), log[1].constData());
        QVERIFY2(log[2].endsWith(",\"未识别\",,\"door\",\"\"\r"), log[2].constData());
        QVERIFY2(log[3].endsWith(",20.10,\"\",\"\"\r"), log[3].constData());
    }

    // Each mistake of sensors.csv is named with its line, in one message at start, in the window's language.
    void sensorsFileWithMistakes()
    {
        const QByteArray first = RomText(CableState().channels[0].attached[0]).toLatin1();
        Bench b({{"sensors.csv", first + ",north,warm\n" + first.left(20) + ",short,0\n"}});
        QCOMPARE(b.w.dialogs.messages.size(), 1);
        const QString text = b.w.dialogs.texts().front();
        QVERIFY2(text.contains("第 1 行：偏移“warm”") && text.contains("第 2 行："), qPrintable(text));
        QCOMPARE(b.w.dialogs.messages.front().title, ui::AppTitle());
    }
};

QTEST_MAIN(TestSensorIdentity)
#include "tst_sensoridentity.moc"
