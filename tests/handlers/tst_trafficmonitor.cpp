#include "handlers/TrafficMonitor.h"
#include "measure/Decoding.h"
#include "monitor/TrafficTable.h"
#include "support/TestWindow.h"
#include "ui/StatusLine.h"
#include "ui/TrafficMonitorWindow.h"

#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Address 2, four channels of two sensors: the panel then holds the design frame 02 03 04 01 00 02.
const QByteArray FourChannelsOfTwo = "2,4,2,1\r\n";
const QByteArray DesignAnswer = HexFrame("02 03 04 09 C4 BA D2"); // 25.00 and not wired

handlers::TrafficMonitor& Monitor(TestWindow& w)
{
    return w.handlers().trafficMonitor;
}

// The window on a line that answers every request with the design answer.
struct MonitoredWindow {
    TestWindow w{"4,9600\r\n", FourChannelsOfTwo};
    MonitoredWindow()
    {
        w.line->respond = [](const QByteArray&) { return DesignAnswer; };
    }
    void readOnce() { w->comDoOnce->click(); }
    ui::TrafficMonitorWindow* open()
    {
        w->cmdMonitor->click();
        return Monitor(w).view();
    }
    monitor::TrafficTable& table() { return *Monitor(w).table(); }
    QString text(int row, int column) { return table().index(row, column).data().toString(); }
    QStringList meanings()
    {
        QStringList texts;
        for (int r = 0; r < table().rowCount(); ++r)
            texts << text(r, monitor::TrafficTable::MeaningColumn);
        return texts;
    }
};

// The answer of a read of 160 values on channel 4, starting at 25.00 and counting up, every 40th not wired.
QByteArray HundredSixtyValues()
{
    QByteArray answer("\x02\x03\x40", 3); // the module announces the low byte of 320
    for (int k = 0; k < 160; ++k) {
        const int raw = k % 40 == 39 ? 0xBAD2 : 2500 + k;
        answer += char(raw >> 8);
        answer += char(raw & 0xFF);
    }
    return WithChecksum(answer);
}

const QStringList OneRead{"读测量值 地址2 通道4 起始1 数量2", "应答 2 个值: 25.00 未接线 (1 个未接线)"};

} // namespace

class TestTrafficMonitor : public QObject {
    Q_OBJECT
private slots:
    // The recorder runs from the start: opened later, the monitor shows the read that came before,
    // then follows the bus.
    void showsWhatWentOverTheWire()
    {
        MonitoredWindow m;
        m.readOnce();
        QVERIFY(!Monitor(m.w).view());
        ui::TrafficMonitorWindow* view = m.open();
        QVERIFY(view && view->isVisible());
        QCOMPARE(view->tblMonitor->model(), &m.table());
        QCOMPARE(m.meanings(), OneRead);
        using C = monitor::TrafficTable;
        QCOMPARE(m.text(0, C::DirectionColumn), QStringLiteral("发送"));
        QCOMPARE(m.text(0, C::BytesColumn), QStringLiteral("02 03 04 01 00 02 94 C8"));
        QCOMPARE(m.text(1, C::DirectionColumn), QStringLiteral("接收"));
        QCOMPARE(m.text(1, C::ChecksumColumn), QStringLiteral("校验正确"));
        QCOMPARE(m.text(1, C::AnswersColumn), QStringLiteral("#%1").arg(m.text(0, C::NumberColumn)));
        QVERIFY(!m.text(1, C::LatencyColumn).isEmpty());
        QCOMPARE(m.text(1, C::LengthColumn), QStringLiteral("9"));

        m.readOnce();
        QTRY_COMPARE(m.table().rowCount(), 4);
        QCOMPARE(m.meanings(), OneRead + OneRead);
        QVERIFY(m.w.dialogs.messages.isEmpty());
    }

    void filtersPauseAndClear()
    {
        MonitoredWindow m;
        m.readOnce();
        m.w.line->feed(QByteArray("\xFF\xFF", 2)); // stray bytes after the answer
        ui::TrafficMonitorWindow* view = m.open();
        QTRY_COMPARE(m.table().rowCount(), 3);

        view->cboMonitorDirection->setCurrentIndex(view->cboMonitorDirection->findText("接收"));
        QCOMPARE(m.meanings(), QStringList({OneRead[1], "杂散字节"}));
        view->cboMonitorCommand->setCurrentIndex(view->cboMonitorCommand->findText("读测量值"));
        QCOMPARE(m.meanings(), QStringList({OneRead[1]}));
        view->cboMonitorCommand->setCurrentIndex(view->cboMonitorCommand->findText("改地址"));
        QCOMPARE(m.table().rowCount(), 0);
        view->cboMonitorDirection->setCurrentIndex(0);
        view->cboMonitorCommand->setCurrentIndex(0);
        QCOMPARE(m.table().rowCount(), 3);

        view->cmdMonitorPause->click();
        m.readOnce();
        QTest::qWait(2 * handlers::TrafficMonitor::RefreshMs);
        QCOMPARE(m.table().rowCount(), 3);
        QVERIFY(view->lblMonitorStatus->text().contains("已记录 5 帧"));
        view->cmdMonitorPause->click();
        QCOMPARE(m.table().rowCount(), 5);

        view->cmdMonitorClear->click();
        QCOMPARE(m.table().rowCount(), 0);
        QVERIFY(Monitor(m.w).ring().empty());
        m.readOnce();
        QTRY_COMPARE(m.meanings(), OneRead);
    }

    void findByHex()
    {
        MonitoredWindow m;
        m.readOnce();
        m.readOnce();
        ui::TrafficMonitorWindow* view = m.open();
        view->txtMonitorFind->setText("ba d2");
        view->cmdMonitorFind->click();
        QCOMPARE(view->tblMonitor->currentIndex().row(), 1);
        view->cmdMonitorFind->click();
        QCOMPARE(view->tblMonitor->currentIndex().row(), 3);
        view->cmdMonitorFind->click(); // from the top again
        QCOMPARE(view->tblMonitor->currentIndex().row(), 1);
        view->txtMonitorFind->setText("AB CD EF");
        view->cmdMonitorFind->click();
        QCOMPARE(view->tblMonitor->currentIndex().row(), 1);
        QVERIFY(view->lblMonitorStatus->text().contains("未找到 AB CD EF"));
        QVERIFY(m.w.dialogs.messages.isEmpty());
        for (const char* bad : {"", "2", "XY", "28 5"}) {
            view->txtMonitorFind->setText(bad);
            view->cmdMonitorFind->click();
        }
        QCOMPARE(m.w.dialogs.messages.size(), 4);
        QCOMPARE(m.w.dialogs.messages[0].text, QStringLiteral("请输入要查找的十六进制字节，例如 28 5C。"));
    }

    // Saved as text lines or as CSV, by the name's suffix; a file that cannot be written is reported.
    void save()
    {
        MonitoredWindow m;
        m.readOnce();
        ui::TrafficMonitorWindow* view = m.open();
        const QString text = m.w.path("monitor.txt");
        const QString csv = m.w.path("monitor.csv");
        const QString nowhere = m.w.path("missing/folder/monitor.txt");
        m.w.dialogs.fileAnswers = {text, csv, nowhere};
        view->cmdMonitorSave->click();
        view->cmdMonitorSave->click();
        const QStringList lines = QString::fromUtf8(m.w.readFile("monitor.txt")).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].contains("  #1  发送  8 字节  校验正确  读测量值 地址2 通道4 起始1 数量2 | 02 03 04 01 00 02 94 C8"));
        QVERIFY(lines[1].contains("  接收  9 字节  校验正确  应答#1 "));
        const QStringList records = QString::fromUtf8(m.w.readFile("monitor.csv")).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(records.size(), 3);
        QVERIFY(records[0].startsWith("\"序号\",\"时间\""));
        QVERIFY(records[2].endsWith(",\"读测量值\",\"应答 2 个值: 25.00 未接线 (1 个未接线)\",\"02 03 04 09 C4 BA D2 78 6F\""));
        QVERIFY(m.w.dialogs.messages.isEmpty());

        view->cmdMonitorSave->click();
        QCOMPARE(m.w.dialogs.messages.size(), 1);
        QVERIFY(m.w.dialogs.messages[0].text.startsWith("监视记录无法保存到 " + QDir::toNativeSeparators(nowhere)));
        QVERIFY(!QFile::exists(nowhere));
    }

    // The largest answer, selected with the keyboard, is in the detail pane whole: all 325 bytes, 16 a
    // line, and every value at its position. The pane is reached with Tab and named for screen readers.
    void detailPaneShowsTheWholeFrame()
    {
        TestWindow w{"4,9600\r\n", "2,4,160,1\r\n"};
        const QByteArray answer = HundredSixtyValues();
        w.line->respond = [&](const QByteArray&) { return answer; };
        w->comDoOnce->click();
        w->cmdMonitor->click();
        ui::TrafficMonitorWindow* view = Monitor(w).view();
        QVERIFY(QTest::qWaitForWindowActive(view));
        QTableView* table = view->tblMonitor;
        QCOMPARE(table->model()->rowCount(), 2);
        QVERIFY(view->txtMonitorHex->toPlainText().isEmpty());
        QCOMPARE(view->tvwMonitorFields->topLevelItemCount(), 0);

        table->setFocus();
        QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(table->currentIndex().row(), 1);
        const QStringList lines = view->txtMonitorHex->toPlainText().split('\n');
        QCOMPARE(lines.size(), 21);
        QString hex;
        for (int line = 0; line < lines.size(); ++line) {
            QCOMPARE(lines[line].left(6), QStringLiteral("%1  ").arg(line * 16, 4, 16, QLatin1Char('0')).toUpper());
            hex += lines[line].mid(6) + ' ';
        }
        QCOMPARE(QByteArray::fromHex(hex.toLatin1()), answer);

        QTreeWidget* fields = view->tvwMonitorFields;
        QStringList values;
        for (int i = 0; i < fields->topLevelItemCount(); ++i)
            if (fields->topLevelItem(i)->text(2).startsWith("位置"))
                values << fields->topLevelItem(i)->text(2) + '=' + fields->topLevelItem(i)->text(3);
        QCOMPARE(values.size(), 160);
        for (int k = 0; k < 160; ++k) {
            const auto raw = std::uint16_t(std::uint8_t(answer[3 + 2 * k]) << 8 | std::uint8_t(answer[4 + 2 * k]));
            QCOMPARE(values[k], QStringLiteral("位置%1=%2").arg(k + 1).arg(measure::ShownValueText(raw)));
        }
        QCOMPARE(values[39], QStringLiteral("位置40=未接线"));
        QCOMPARE(fields->topLevelItem(fields->topLevelItemCount() - 1)->text(3), QStringLiteral("校验正确"));

        QTest::keyClick(table, Qt::Key_Up); // the request
        QCOMPARE(view->txtMonitorHex->toPlainText(), QStringLiteral("0000  02 03 04 01 00 A0 15 71"));
        QCOMPARE(fields->topLevelItem(4)->text(2), QStringLiteral("数量"));
        QCOMPARE(fields->topLevelItem(4)->text(3), QStringLiteral("160"));

        for (QWidget* pane : {static_cast<QWidget*>(view->txtMonitorHex), static_cast<QWidget*>(fields)}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), pane);
            QVERIFY(!QAccessible::queryAccessibleInterface(pane)->text(QAccessible::Name).isEmpty());
        }

        view->cmdMonitorClear->click();
        QVERIFY(view->txtMonitorHex->toPlainText().isEmpty());
        QCOMPARE(fields->topLevelItemCount(), 0);
    }

    // However long the bus runs, the ring keeps at most the frames it is allowed.
    void boundedRing()
    {
        MonitoredWindow m;
        ui::TrafficMonitorWindow* view = m.open();
        view->spnMonitorLimit->setValue(1000);
        for (int i = 0; i < 1500; ++i)
            m.w.line->feed(DesignAnswer);
        Monitor(m.w).Refresh();
        QCOMPARE(Monitor(m.w).ring().size(), std::size_t(1000));
        QCOMPARE(m.table().rowCount(), 1000);
        QCOMPARE(m.text(0, monitor::TrafficTable::NumberColumn), QStringLiteral("501"));
        view->spnMonitorLimit->setValue(100'000);
        for (int i = 0; i < 10; ++i)
            m.w.line->feed(DesignAnswer);
        Monitor(m.w).Refresh();
        QCOMPARE(m.table().rowCount(), 1010);
    }

    // The rows of frames a full ring drops go in batches of a fiftieth of the ring, blank until then.
    void droppedRowsGoInBatches()
    {
        MonitoredWindow m;
        ui::TrafficMonitorWindow* view = m.open();
        view->spnMonitorLimit->setValue(1000);
        const auto feed = [&](int frames) {
            for (int i = 0; i < frames; ++i)
                m.w.line->feed(DesignAnswer);
            Monitor(m.w).Refresh();
        };
        feed(1000);
        feed(19);
        QCOMPARE(m.table().rowCount(), 1019);
        QCOMPARE(m.text(18, monitor::TrafficTable::NumberColumn), QString());
        QCOMPARE(m.text(19, monitor::TrafficTable::NumberColumn), QStringLiteral("20"));
        QVERIFY(!m.table().frameAt(0));
        feed(1);
        QCOMPARE(m.table().rowCount(), 1000);
        QCOMPARE(m.text(0, monitor::TrafficTable::NumberColumn), QStringLiteral("21"));
        QCOMPARE(m.text(999, monitor::TrafficTable::NumberColumn), QStringLiteral("1020"));
    }

    // Following the bus, the table paints only the rows it adds and what scrolling to them uncovers,
    // and its scroll bar only when its thumb moves; the window then shows exactly what painting it
    // whole shows, before the table scrolls and after.
    void followingPaintsWhatAFullPaintWould()
    {
        MonitoredWindow m;
        ui::TrafficMonitorWindow* view = m.open();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QTableView* table = view->tblMonitor;
        const auto shown = [&] {
            QCoreApplication::processEvents();
            return view->screen()->grabWindow(view->winId()).toImage();
        };
        const int rowsOnScreen = table->viewport()->height() / table->verticalHeader()->defaultSectionSize();
        for (int read = 1; read <= rowsOnScreen; ++read) {
            m.readOnce();
            Monitor(m.w).Refresh();
            QCoreApplication::processEvents();
            if (read == rowsOnScreen / 4 || read == rowsOnScreen) {
                const QImage followed = shown();
                view->repaint();
                QCOMPARE(shown(), followed);
            }
        }
        QScrollBar* bar = table->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(bar->maximum() > 0);
        // The scroll bar still moves the rows.
        const int topRow = table->rowAt(0);
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        QVERIFY(table->rowAt(0) < topRow);
        const QImage scrolledUp = shown();
        view->repaint();
        QCOMPARE(shown(), scrolledUp);
    }

    // A text longer than its cell does not run on into the next cell.
    void longTextsStayInTheirCells()
    {
        MonitoredWindow m;
        ui::TrafficMonitorWindow* view = m.open();
        m.readOnce();
        Monitor(m.w).Refresh();
        QTableView* table = view->tblMonitor;
        table->horizontalHeader()->resizeSection(monitor::TrafficTable::MeaningColumn, 40);
        const QImage shown = table->viewport()->grab().toImage();
        for (int row = 0; row < m.table().rowCount(); ++row) {
            const QRect next = table->visualRect(m.table().index(row, monitor::TrafficTable::BytesColumn));
            // The cell's margin before its own text shows its background alone.
            const QRgb background = shown.pixel(next.left(), next.center().y());
            for (int x = next.left(); x < next.left() + 3; ++x)
                for (int y = next.top(); y <= next.bottom(); ++y)
                    QCOMPARE(shown.pixel(x, y), background);
        }
    }
};

QTEST_MAIN(TestTrafficMonitor)
#include "tst_trafficmonitor.moc"
