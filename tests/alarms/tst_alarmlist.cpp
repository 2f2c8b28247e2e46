#include "alarms/AlarmList.h"
#include "alarms/AlarmTable.h"

#include <QtTest>

using alarms::Event;
using alarms::SensorKey;
using alarms::Severity;
using alarms::State;

namespace {

Event Change(qint64 timeMs, SensorKey key, State from, State to)
{
    Event event;
    event.timeMs = timeMs;
    event.key = key;
    event.from = from;
    event.to = to;
    event.severity = to == State::Normal ? Severity::None : Severity::Warning;
    return event;
}

const SensorKey A{1, 3, 5};
const SensorKey B{1, 3, 6};

} // namespace

class TestAlarmList : public QObject {
    Q_OBJECT
private slots:
    // A sensor has at most one active alarm: a further change raises it anew, unacknowledged, and
    // the return to normal clears it, acknowledged or not. Every change is in the history.
    void oneActiveAlarmPerSensor()
    {
        alarms::AlarmList list;
        list.add(Change(1, A, State::Normal, State::High));
        list.add(Change(2, B, State::Normal, State::Silent));
        QCOMPARE(list.unacknowledged(), 2);
        list.acknowledge(A);
        QCOMPARE(list.unacknowledged(), 1);
        QCOMPARE(list.active().size(), std::size_t(2));
        QVERIFY(list.active()[0].acknowledged);

        list.add(Change(3, A, State::High, State::Fault));
        QCOMPARE(list.active().size(), std::size_t(2));
        QCOMPARE(list.unacknowledged(), 2);
        QCOMPARE(list.active().back().event.to, State::Fault);

        list.acknowledgeAll();
        QCOMPARE(list.unacknowledged(), 0);
        QCOMPARE(list.active().size(), std::size_t(2));
        list.add(Change(4, B, State::Silent, State::Normal));
        QCOMPARE(list.active().size(), std::size_t(1));
        QCOMPARE(list.unacknowledged(), 0);
        QCOMPARE(list.history().size(), std::size_t(4));
    }

    // The history keeps the newest events up to its bound, also when the bound is lowered.
    void historyIsBounded()
    {
        alarms::AlarmList list(3);
        for (qint64 t = 1; t <= 5; ++t)
            list.add(Change(t, A, t % 2 ? State::Normal : State::High, t % 2 ? State::High : State::Normal));
        QCOMPARE(list.history().size(), std::size_t(3));
        QCOMPARE(list.history().front().timeMs, qint64(3));
        list.setHistoryLimit(1);
        QCOMPARE(list.history().size(), std::size_t(1));
        QCOMPARE(list.history().front().timeMs, qint64(5));
    }

    // The tables: the active alarms newest first with their acknowledgement; apart, the history of every
    // change newest first, without that column. Severity in a column and, for the window's colours, in roles.
    void tables()
    {
        alarms::AlarmList list;
        list.add(Change(1000, A, State::Normal, State::High));
        list.add(Change(2000, B, State::Normal, State::Low));
        list.add(Change(3000, SensorKey{2, 1, 1}, State::Normal, State::Rising));
        list.add(Change(4000, SensorKey{2, 1, 1}, State::Rising, State::Normal));
        list.acknowledge(A);
        alarms::Event critical = Change(5000, SensorKey{3, 1, 1}, State::Normal, State::High);
        critical.severity = Severity::Critical;
        list.add(critical);
        const alarms::AlarmTable active(list, alarms::AlarmTable::Part::Active);
        const alarms::AlarmTable history(list, alarms::AlarmTable::Part::History);
        QCOMPARE(active.rowCount(), 3);
        QCOMPARE(history.rowCount(), 5);
        QCOMPARE(active.columnCount(), int(alarms::AlarmTable::ColumnCount));
        QCOMPARE(history.columnCount(), int(alarms::AlarmTable::AcknowledgedColumn));
        const auto cell = [](const alarms::AlarmTable& table, int row, int column) { return table.data(table.index(row, column)).toString(); };
        QCOMPARE(cell(active, 0, alarms::AlarmTable::AddressColumn), QString("3"));
        QCOMPARE(cell(active, 0, alarms::AlarmTable::SeverityColumn), QString("严重"));
        QCOMPARE(cell(active, 1, alarms::AlarmTable::PositionColumn), QString("6"));
        QCOMPARE(cell(active, 1, alarms::AlarmTable::SeverityColumn), QString("警告"));
        QCOMPARE(cell(active, 1, alarms::AlarmTable::AcknowledgedColumn), QString("未确认"));
        QCOMPARE(cell(active, 2, alarms::AlarmTable::PositionColumn), QString("5"));
        QCOMPARE(cell(active, 2, alarms::AlarmTable::AcknowledgedColumn), QString("已确认"));
        QCOMPARE(active.data(active.index(0, 0), alarms::AlarmTable::StateRole).toInt(), int(State::High));
        QCOMPARE(active.data(active.index(0, 0), alarms::AlarmTable::SeverityRole).toInt(), int(Severity::Critical));
        QVERIFY(active.activeAt(2));
        QVERIFY(!active.activeAt(3));
        QVERIFY(!history.activeAt(0));

        QCOMPARE(cell(history, 0, alarms::AlarmTable::TimeColumn), QDateTime::fromMSecsSinceEpoch(5000).toString("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(cell(history, 1, alarms::AlarmTable::ToColumn), alarms::ShownStateText(State::Normal));
        QCOMPARE(cell(history, 1, alarms::AlarmTable::SeverityColumn), QString());
        QCOMPARE(cell(history, 4, alarms::AlarmTable::TimeColumn), QDateTime::fromMSecsSinceEpoch(1000).toString("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(!history.index(0, alarms::AlarmTable::AcknowledgedColumn).isValid());
    }
};

QTEST_GUILESS_MAIN(TestAlarmList)
#include "tst_alarmlist.moc"
