// Every text whole in both languages: the login window's form centred with room under its buttons, the
// bus monitor's and the alarm list's columns as wide as their titles and the texts in their cells.

#include "core/Language.h"
#include "handlers/Alarms.h"
#include "handlers/TrafficMonitor.h"
#include "monitor/TrafficTable.h"
#include "sim/SimulatedTransport.h"
#include "support/MemoryCredentialStore.h"
#include "support/TestWindow.h"
#include "ui/AlarmListWindow.h"
#include "ui/ColumnFit.h"
#include "ui/LoginWindow.h"
#include "ui/TrafficMonitorWindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTranslator>
#include <QtTest>

namespace {

// Each column at least as wide as its title, and as every text shown in its cells (up to `lastFitted`;
// the columns after it are as long as their texts and end in a tooltip).
QStringList CutColumns(QTableView* table, int lastFitted)
{
    QStringList cut;
    const QHeaderView* header = table->horizontalHeader();
    const QAbstractItemModel* model = table->model();
    const int margin = ui::CellTextMargin(table);
    for (int c = 0; c <= lastFitted && c < model->columnCount(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        if (header->sectionSize(c) < header->sectionSizeHint(c))
            cut << QStringLiteral("title \"%1\": %2 < %3").arg(title).arg(header->sectionSize(c)).arg(header->sectionSizeHint(c));
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString text = model->index(r, c).data().toString();
            const int needed = table->fontMetrics().horizontalAdvance(text) + margin;
            if (header->sectionSize(c) < needed)
                cut << QStringLiteral("\"%1\" under \"%2\": %3 < %4").arg(text, title).arg(header->sectionSize(c)).arg(needed);
        }
    }
    return cut;
}

QRect InWindow(const QWidget* widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

sim::SimulatedTransport* SimLine(const char* state)
{
    std::string error;
    const auto parsed = sim::ParseState(state, &error);
    Q_ASSERT_X(parsed, "SimLine", error.c_str());
    return new sim::SimulatedTransport(*parsed);
}

} // namespace

class TestTextsFit : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QFETCH_GLOBAL(bool, english);
        if (english) {
            m_translator = core::LoadTranslator(core::UiLanguage::English);
            QVERIFY(m_translator && QCoreApplication::installTranslator(m_translator.get()));
        }
    }
    void cleanup()
    {
        if (m_translator)
            QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    void initTestCase_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("zh") << false;
        QTest::newRow("en") << true;
    }

    // The form in the middle, its texts whole, its buttons clear of the bottom edge.
    void loginWindow()
    {
        ScriptedDialogs dialogs;
        MemoryCredentialStore store;
        QTemporaryDir dir;
        ui::LoginWindow login(dialogs, store, dir.path());
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));

        const QList<QWidget*> form{login.lblLabels[0], login.lblLabels[1], login.txtUserName, login.txtPassword,
                                   login.Check1, login.cmdOK, login.cmdCancel};
        QRect bounds;
        for (QWidget* part : form)
            bounds |= InWindow(part);
        QVERIFY2(qAbs(bounds.center().x() - login.width() / 2) <= 3,
                 qPrintable(QStringLiteral("form %1..%2 in a window %3 wide").arg(bounds.left()).arg(bounds.right()).arg(login.width())));
        const int below = login.height() - InWindow(login.cmdOK).bottom();
        QVERIFY2(below >= 10, qPrintable(QStringLiteral("%1 px under the buttons").arg(below)));
        QVERIFY(login.rect().contains(InWindow(login.Label1)));

        for (QWidget* part : QList<QWidget*>{login.Label1, login.lblLabels[0], login.lblLabels[1], login.Check1, login.cmdOK, login.cmdCancel}) {
            QVERIFY2(part->width() >= part->sizeHint().width(),
                     qPrintable(QStringLiteral("%1: %2 < %3").arg(part->objectName()).arg(part->width()).arg(part->sizeHint().width())));
            QVERIFY(login.rect().contains(InWindow(part)));
        }
    }

    // After reads on the simulated module: the columns up to the meaning fit their titles and cells.
    void busMonitorColumns()
    {
        TestWindow w(SimLine("address 1\nchannel 1 sensors 40 from 20.00 step 0.02\n"), "4,9600\r\n", "1,1,40,1\r\n");
        w->cmdOnceDo1->click();
        w->txtStationID->setText("9"); // nobody answers there: a request without its answer
        w->cmdOnceDo1->click();
        w->cmdMonitor->click();
        ui::TrafficMonitorWindow* monitor = w.handlers().trafficMonitor.view();
        QVERIFY(monitor);
        QTRY_VERIFY(monitor->tblMonitor->model()->rowCount() >= 3);
        const QStringList cut = CutColumns(monitor->tblMonitor, monitor::TrafficTable::LatencyColumn);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        // The meaning's column too is never narrower than its title.
        const QHeaderView* header = monitor->tblMonitor->horizontalHeader();
        QVERIFY(header->sectionSize(monitor::TrafficTable::MeaningColumn) >= header->sectionSizeHint(monitor::TrafficTable::MeaningColumn));
    }

    // Active alarms of every kind and a history: each column of both tables fits.
    void alarmListColumns()
    {
        TestWindow w(SimLine("address 1\nchannel 1 sensors 4 from 20.00 step 0\nvalue 1 2 31.20\nvalue 1 3 -5.00\n"
                             "value 1 4 not-wired\n"),
                     "4,9600\r\n", "1,1,4,1\r\n", {{"limits.ini", "[defaults]\nhigh=30\nhigh_critical=31\nlow=0\n"}});
        w->cmdOnceDo1->click();
        w->cmdAlarms->click();
        ui::AlarmListWindow* list = w.handlers().alarms.view();
        list->tblAlarms->selectRow(0);
        list->cmdAckAlarm->click();
        QCOMPARE(list->tblAlarms->model()->rowCount(), 3);
        for (QTableView* table : {list->tblAlarms, list->tblAlarmHistory}) {
            const QStringList cut = CutColumns(table, table->model()->columnCount() - 1);
            QVERIFY2(cut.isEmpty(), qPrintable(table->objectName() + QStringLiteral(": ") + cut.join(QLatin1Char('\n'))));
        }
    }

private:
    std::unique_ptr<QTranslator> m_translator;
};

QTEST_MAIN(TestTextsFit)
#include "tst_textsfit.moc"
