#include "alarms/AlarmTable.h"
#include "core/Language.h"
#include "handlers/Alarms.h"
#include "sim/SimulatedTransport.h"
#include "support/TestWindow.h"
#include "ui/AlarmListWindow.h"
#include "ui/AlarmLook.h"
#include "ui/LimitsWindow.h"

#include <QAccessible>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTranslator>
#include <QtTest>

using alarms::Severity;
using alarms::State;

namespace {

// One channel of four sensors.
const QByteArray OneOfFour = "1,1,4,1\r\n";
const QByteArray Limits = "[defaults]\nhigh=30\nlow=0\n";
// 20.00 (normal), 31.20 (above high), -5.00 (below low), not wired (fault).
const char* const Values = "address 1\nchannel 1 sensors 4 from 20.00 step 0\nvalue 1 2 31.20\nvalue 1 3 -5.00\nvalue 1 4 not-wired\n";

sim::SimulatedTransport* SimLine(const char* state = Values)
{
    std::string error;
    const auto parsed = sim::ParseState(state, &error);
    Q_ASSERT_X(parsed, "SimLine", error.c_str());
    return new sim::SimulatedTransport(*parsed);
}

handlers::Alarms& Alarms(TestWindow& w)
{
    return w.handlers().alarms;
}

QColor Fill(TestWindow& w, int r)
{
    return w->grid.box(1, r)->fillColor();
}

QString AccessibleName(ui::GridItem* box)
{
    return QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name);
}

} // namespace

class TestAlarms : public QObject {
    Q_OBJECT
private slots:
    // A read of the simulated module colours each box by its sensor's state, says it to screen
    // readers, counts the alarms beside the run lamp and lists them; acknowledged alarms stay listed
    // until their sensor is normal again.
    void coloursCountAndList()
    {
        auto* line = SimLine();
        TestWindow w(line, "4,9600\r\n", OneOfFour, {{"limits.ini", Limits}});
        w->cmdOnceDo1->click();

        QCOMPARE(Fill(w, 0), QColor());
        QCOMPARE(Fill(w, 1), ui::AlarmFill(State::High, Severity::Warning));
        QCOMPARE(Fill(w, 2), ui::AlarmFill(State::Low, Severity::Warning));
        QCOMPARE(Fill(w, 3), ui::AlarmFill(State::Fault, Severity::Warning));
        QCOMPARE(w->grid.box(1, 1)->foreColor(), QColor(Qt::black));
        QCOMPARE(AccessibleName(w->grid.box(1, 1)), QString("温度组1 2#, 31.20, %1").arg(alarms::ShownStateText(State::High)));
        QCOMPARE(AccessibleName(w->grid.box(1, 0)), QString("温度组1 1#"));
        QCOMPARE(w->cmdAlarms->text(), QString("报警 3 (未确认 3)"));

        w->cmdAlarms->click();
        ui::AlarmListWindow* list = Alarms(w).view();
        QVERIFY(list && list->isVisible());
        QAbstractItemModel* active = list->tblAlarms->model();
        QAbstractItemModel* history = list->tblAlarmHistory->model();
        QCOMPARE(active->rowCount(), 3);
        QCOMPARE(history->rowCount(), 3);
        QCOMPARE(list->lblActiveAlarms->text(), QString("当前报警：3 个，未确认 3 个"));
        list->tblAlarms->selectRow(0);
        list->cmdAckAlarm->click();
        QCOMPARE(w->cmdAlarms->text(), QString("报警 3 (未确认 2)"));
        // All acknowledged, all still in alarm: the button keeps counting them, no longer red.
        list->cmdAckAllAlarms->click();
        QCOMPARE(w->cmdAlarms->text(), QString("报警 3 (未确认 0)"));
        QVERIFY(!w->cmdAlarms->styleSheet().isEmpty());
        QVERIFY(!w->cmdAlarms->styleSheet().contains("rgb(200, 0, 0)"));
        QCOMPARE(list->lblActiveAlarms->text(), QString("当前报警：3 个，未确认 0 个"));
        QCOMPARE(active->rowCount(), 3);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(active->index(row, alarms::AlarmTable::AcknowledgedColumn).data().toString(), QString("已确认"));

        // Each row in its state's fill, as the boxes and the legend show it.
        QCOMPARE(active->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), ui::AlarmFill(State::Fault, Severity::Warning));
        QCOMPARE(active->index(2, alarms::AlarmTable::ValueColumn).data(Qt::BackgroundRole).value<QColor>(),
                 ui::AlarmFill(State::High, Severity::Warning));

        // Sensor 2 back inside its limits: its alarm clears, its box is plain again, and so is its row
        // in the history; no alarm is left unacknowledged.
        line->module().state().channels[0].values[1] = 2500;
        w->cmdOnceDo1->click();
        QCOMPARE(Fill(w, 1), QColor());
        QCOMPARE(w->cmdAlarms->text(), QString("报警 2 (未确认 0)"));
        QTRY_COMPARE(history->rowCount(), 4);
        QCOMPARE(active->rowCount(), 2);
        QCOMPARE(history->index(0, alarms::AlarmTable::ToColumn).data().toString(), alarms::ShownStateText(State::Normal));
        QVERIFY(!history->index(0, 0).data(Qt::BackgroundRole).isValid());

        // Back to normal everywhere: the plain button.
        for (const int r : {2, 3})
            line->module().state().channels[0].values[std::size_t(r)] = 2500;
        w->cmdOnceDo1->click();
        QCOMPARE(w->cmdAlarms->text(), QString("报警 0"));
        QCOMPARE(w->cmdAlarms->styleSheet(), QString());
    }

    // A critical level and a warning read alike as their state; the severity column and the fill tell them apart.
    void severityApart()
    {
        TestWindow w(SimLine(), "4,9600\r\n", OneOfFour, {{"limits.ini", "[defaults]\nhigh=30\nhigh_critical=31\nlow=0\n"}});
        w->cmdOnceDo1->click();
        w->cmdAlarms->click();
        QAbstractItemModel* active = Alarms(w).view()->tblAlarms->model();
        QMap<int, int> rowOfPosition;
        for (int row = 0; row < active->rowCount(); ++row)
            rowOfPosition[active->index(row, alarms::AlarmTable::PositionColumn).data().toInt()] = row;
        const QModelIndex critical = active->index(rowOfPosition[2], alarms::AlarmTable::SeverityColumn);
        const QModelIndex warning = active->index(rowOfPosition[3], alarms::AlarmTable::SeverityColumn);
        QCOMPARE(critical.data().toString(), QString("严重"));
        QCOMPARE(warning.data().toString(), QString("警告"));
        QCOMPARE(critical.data(Qt::BackgroundRole).value<QColor>(), ui::AlarmFill(State::High, Severity::Critical));
        QCOMPARE(warning.data(Qt::BackgroundRole).value<QColor>(), ui::AlarmFill(State::Low, Severity::Warning));
    }

    // A read that gives a group no value, because nothing answers or the answer is refused, makes
    // the sensors asked for silent, whichever read asked.
    void unansweredReadsAreSilent_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("allChannels");
        QTest::newRow("no answer, all channels") << int(sim::FaultKind::NoAnswer) << true;
        QTest::newRow("no answer, one channel") << int(sim::FaultKind::NoAnswer) << false;
        QTest::newRow("bad checksum, all channels") << int(sim::FaultKind::BadCrc) << true;
        QTest::newRow("bad checksum, one channel") << int(sim::FaultKind::BadCrc) << false;
    }
    void unansweredReadsAreSilent()
    {
        QFETCH(int, fault);
        QFETCH(bool, allChannels);
        auto* line = SimLine();
        TestWindow w(line, "4,9600\r\n", OneOfFour, {{"limits.ini", Limits}});
        w->txtChannel->setText("1");
        w->txtDataLength->setText("4");
        line->module().setFault({sim::FaultKind(fault), 0, true});
        (allChannels ? w->cmdOnceDo1 : w->comDoOnce)->click();
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(Fill(w, r), ui::AlarmFill(State::Silent, Severity::Warning));
            QCOMPARE(Alarms(w).judge().status({1, 1, r + 1})->state, State::Silent);
        }
        QCOMPARE(w->cmdAlarms->text(), QString("报警 4 (未确认 4)"));
    }

    // A limits file with a typo: one message naming its file and line, in the window's language;
    // only the value limits are off, so faults and silence still raise their alarms, and the alarm
    // list says why the levels are not judged.
    void limitsWithMistakes_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("mistake");
        QTest::addColumn<QString>("valuesOff");
        QTest::newRow("Chinese window") << false << "limits.ini：第 2 行：[defaults] 没有键 hihg" << "数值限值已关闭";
        QTest::newRow("English window") << true << "limits.ini: line 2: [defaults] has no key hihg" << "value limits are off";
    }
    void limitsWithMistakes()
    {
        QFETCH(bool, english);
        QFETCH(QString, mistake);
        QFETCH(QString, valuesOff);
        const std::unique_ptr<QTranslator> translator = core::LoadTranslator(core::UiLanguage::English);
        if (english)
            QVERIFY(QCoreApplication::installTranslator(translator.get()));
        auto* line = SimLine();
        TestWindow w(line, "4,9600\r\n", OneOfFour, {{"limits.ini", "[defaults]\nhihg=30\nlow=0\n"}});
        QCOMPARE(w.dialogs.messages.size(), 1);
        const QString said = w.dialogs.texts().front();
        QVERIFY2(said.contains(mistake), qPrintable(said));
        QVERIFY2(said.contains(valuesOff), qPrintable(said));
        QCOMPARE(w.dialogs.messages.front().title, ui::AppTitle());
        QVERIFY(Alarms(w).judge().limits().isEmpty());

        w->cmdOnceDo1->click();
        QCOMPARE(w->grid.box(1, 1)->text(), QString("31.20"));
        QCOMPARE(Fill(w, 1), QColor());
        QCOMPARE(Fill(w, 2), QColor());
        QCOMPARE(Fill(w, 3), ui::AlarmFill(State::Fault, Severity::Warning));
        QVERIFY2(w->cmdAlarms->text() == (english ? QString("Alarms 1 (1 unack.)") : QString("报警 1 (未确认 1)")),
                 qPrintable(w->cmdAlarms->text()));
        line->module().setFault({sim::FaultKind::NoAnswer, 0, true});
        w->cmdOnceDo1->click();
        for (int r = 0; r < 4; ++r)
            QCOMPARE(Alarms(w).judge().status({1, 1, r + 1})->state, State::Silent);
        w->cmdAlarms->click();
        const QString note = Alarms(w).view()->lblAlarmNote->text();
        QVERIFY2(note.contains(valuesOff) && note.contains(mistake), qPrintable(note));
        QVERIFY2(w->cmdAlarms->toolTip().contains(mistake), qPrintable(w->cmdAlarms->toolTip()));
        QCoreApplication::removeTranslator(translator.get());
    }

    // While the readings are logged, each change of state is a line of the events file beside the log.
    void eventsBesideTheLog()
    {
        TestWindow w(SimLine(), "4,9600\r\n", OneOfFour, {{"limits.ini", Limits}});
        w.dialogs.fileAnswers = {w.path("hall.csv")};
        w->cmdLog->click();
        QVERIFY(w->cmdLog->isChecked());
        w->cmdOnceDo1->click();
        const QList<QByteArray> lines = w.readFile("hall-events.csv").split('\n');
        QCOMPARE(lines.size(), 1 + 3 + 1);
        QVERIFY2(lines[0].startsWith("\"time\","), lines[0].constData());
        QVERIFY2(lines[1].endsWith(",1,1,2,\"normal\",\"high\",31.20,30.00\r"), lines[1].constData());
        QVERIFY2(lines[3].endsWith(",1,1,4,\"normal\",\"fault\",,\r"), lines[3].constData());
    }

    // The limits dialog edits limits.ini: a text with mistakes is refused with its line and leaves the
    // file alone; a good one is saved and judged from then on.
    void limitsDialog()
    {
        TestWindow w(SimLine(), "4,9600\r\n", OneOfFour);
        QCOMPARE(w->cmdAlarms->text(), QString("报警 0"));
        w->cmdAlarms->click();
        Alarms(w).view()->cmdAlarmLimits->click();
        ui::LimitsWindow* dialog = Alarms(w).limitsView();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(dialog->txtLimits->toPlainText().startsWith("[defaults]"));

        dialog->txtLimits->setPlainText("[defaults]\nhigh=10\nlow=hot\n");
        dialog->cmdLimitsSave->click();
        QCOMPARE(w.dialogs.messages.size(), 1);
        QVERIFY2(w.dialogs.texts().front().contains(QDir::toNativeSeparators(w.path("limits.ini"))), qPrintable(w.dialogs.texts().front()));
        QVERIFY(!QFile::exists(w.path("limits.ini")));

        dialog->txtLimits->setPlainText("[defaults]\nhigh=10\n");
        dialog->cmdLimitsSave->click();
        QCOMPARE(w.dialogs.messages.size(), 1);
        QCOMPARE(w.readFile("limits.ini"), QByteArray("[defaults]\nhigh=10\n"));
        QVERIFY(Alarms(w).view()->lblAlarmNote->text().contains("报警已开启"));
        w->cmdOnceDo1->click();
        QCOMPARE(Fill(w, 0), ui::AlarmFill(State::High, Severity::Warning));
    }
};

QTEST_MAIN(TestAlarms)
#include "tst_alarms.moc"
