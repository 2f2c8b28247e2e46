#include "alarms/AlarmList.h"
#include "alarms/AlarmTable.h"

#include <QtTest>

using alarms::Event;
using alarms::SensorKey;
using alarms::State;

namespace {

Event Change(qint64 timeMs, SensorKey key, State from, State to)
{
    Event event;
    event.timeMs = timeMs;
    event.key = key;
    event.from = from;
    event.to = to;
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

    // The table: active alarms newest first with their acknowledgement, then the history newest first.
    void tableOrder()
    {
        alarms::AlarmList list;
        list.add(Change(1000, A, State::Normal, State::High));
        list.add(Change(2000, B, State::Normal, State::Low));
        list.add(Change(3000, SensorKey{2, 1, 1}, State::Normal, State::Rising));
        list.add(Change(4000, SensorKey{2, 1, 1}, State::Rising, State::Normal));
        list.acknowledge(A);
        alarms::AlarmTable table(list);
        QCOMPARE(table.rowCount(), 2 + 4);
        const auto cell = [&](int row, int column) { return table.data(table.index(row, column)).toString(); };
        QCOMPARE(cell(0, alarms::AlarmTable::PositionColumn), QString("6"));
        QCOMPARE(cell(0, alarms::AlarmTable::AcknowledgedColumn), QString("未确认"));
        QCOMPARE(cell(1, alarms::AlarmTable::PositionColumn), QString("5"));
        QCOMPARE(cell(1, alarms::AlarmTable::AcknowledgedColumn), QString("已确认"));
        QVERIFY(table.activeAt(1));
        QVERIFY(!table.activeAt(2));
        QCOMPARE(table.data(table.index(2, alarms::AlarmTable::TimeColumn)), QVariant(QDateTime::fromMSecsSinceEpoch(4000).toString("yyyy-MM-dd HH:mm:ss")));
        QCOMPARE(cell(2, alarms::AlarmTable::AcknowledgedColumn), QString("历史"));
        QCOMPARE(cell(5, alarms::AlarmTable::TimeColumn), QDateTime::fromMSecsSinceEpoch(1000).toString("yyyy-MM-dd HH:mm:ss"));
    }
};

QTEST_GUILESS_MAIN(TestAlarmList)
#include "tst_alarmlist.moc"
