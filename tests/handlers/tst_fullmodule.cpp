// The full module, 10 channels of 160 sensors, against the simulated module at the line's own pace:
// at the slow speeds a 160-value answer takes longer on the wire than the reads' least waits, and
// every value must still come, once and in the cycles. A module that does not answer, or answers
// short, says so when its time is up, in the status box and the bus monitor.

#include "handlers/Alarms.h"
#include "handlers/Measurement.h"
#include "monitor/FrameMeaning.h"
#include "sim/SimulatedTransport.h"
#include "support/TestWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {

// Every position of every channel with a value of its own, none a fault or suspect: no alarm is due.
int Hundredths(int channel, int position)
{
    return 1000 + 100 * channel + position;
}

sim::ModuleState FullModule()
{
    sim::ModuleState state;
    for (int c = 1; c <= serial::ChannelCount; ++c)
        for (int p = 1; p <= serial::PositionCount; ++p)
            state.channels[std::size_t(c - 1)].values[std::size_t(p - 1)] = sim::RawOfHundredths(Hundredths(c, p));
    return state;
}

// The boxes of a group that do not show their value in black; empty when all do.
QStringList WrongBoxes(TestWindow& w, int channel)
{
    QStringList wrong;
    for (int p = 1; p <= serial::PositionCount; ++p) {
        const ui::GridItem* box = w->grid.box(channel, p - 1);
        const QString expected = QString::number(Hundredths(channel, p) / 100.0, 'f', 2);
        if (!box || box->text() != expected || box->foreColor() != Qt::black)
            wrong << QStringLiteral("%1/%2: %3").arg(channel).arg(p).arg(box ? box->text() : QStringLiteral("none"));
    }
    return wrong;
}

QStringList TimeoutRows(TestWindow& w)
{
    QStringList rows;
    const monitor::FrameRing& ring = w.handlers().trafficMonitor.ring();
    for (std::size_t i = 0; i < ring.size(); ++i)
        if (const monitor::Frame frame = ring.at(i); frame.role == monitor::Role::Timeout)
            rows << monitor::Meaning(frame);
    return rows;
}

} // namespace

class TestFullModule : public QObject {
    Q_OBJECT
private slots:
    void readsAtTheSlowSpeeds_data()
    {
        QTest::addColumn<int>("baud");
        QTest::newRow("9600") << 9600;
        QTest::newRow("19200") << 19200;
    }
    // The all-channel read once and in its cycle, then the single read of the last channel once and
    // in its cycle: every value shown, no group left unanswered, no alarm.
    void readsAtTheSlowSpeeds()
    {
        QFETCH(int, baud);
        TestWindow w(new sim::SimulatedTransport(FullModule()), "4," + QByteArray::number(baud) + "\r\n", "1,10,160,1\r\n");
        QVERIFY(w.comm()->PortOpen());
        QCOMPARE(w.comm()->baudRate(), baud);
        handlers::Measurement& measurement = w.handlers().measurement;
        int unanswered = 0;
        connect(&measurement, &handlers::Measurement::groupUnanswered, [&] { ++unanswered; });
        std::map<int, int> decoded; // per group
        connect(&measurement, &handlers::Measurement::groupDecoded, [&](int, int group, const auto&) { ++decoded[group]; });
        const auto allShown = [&] {
            QStringList wrong;
            for (int c = 1; c <= serial::ChannelCount; ++c)
                wrong << WrongBoxes(w, c);
            return wrong.mid(0, 5).join(", ");
        };

        w->cmdOnceDo1->click();
        QCOMPARE(allShown(), QString());
        QCOMPARE(decoded[1], 1);
        QCOMPARE(decoded[10], 1);

        w->txtTimerSet[1]->setText("20");
        w->CmdReadDataCircle->click();
        QTRY_VERIFY_WITH_TIMEOUT(decoded[10] >= 2, 15000);
        w->cmdStopCircle->click();
        QCOMPARE(allShown(), QString());

        w->txtChannel->setText("10");
        w->comDoOnce->click();
        QCOMPARE(WrongBoxes(w, 10), QStringList());
        const int before = decoded[10];
        w->txtTimerSet[0]->setText("20");
        w->cmdOneM->click();
        QTRY_VERIFY_WITH_TIMEOUT(decoded[10] >= before + 2, 5000);
        w->cmdStopOnce->click();
        QCOMPARE(WrongBoxes(w, 10), QStringList());

        QCOMPARE(unanswered, 0);
        QVERIFY(w.handlers().alarms.list().active().empty());
        QVERIFY(w.handlers().alarms.list().history().empty());
        QVERIFY(TimeoutRows(w).isEmpty());
    }

    // Nothing comes: each read says, when its wait is over, from which address nothing came within
    // how long, in the status box and as a row of the bus monitor.
    void silentModule()
    {
        auto* line = new sim::SimulatedTransport(FullModule());
        line->module().setFault({sim::FaultKind::NoAnswer, 0, true});
        TestWindow w(line, "4,9600\r\n", "1,2,160,1\r\n");
        const QString said = "地址 1 在 450 ms 内无应答";

        w->txtChannel->setText("1");
        w->comDoOnce->click();
        QCOMPARE(w->txtState->toPlainText(), said);
        QCOMPARE(TimeoutRows(w), QStringList({said}));

        w->cmdOnceDo1->click();
        QCOMPARE(w->txtState->toPlainText(), said);
        QCOMPARE(TimeoutRows(w), QStringList({said, said, said}));
    }

    // An answer cut short: how many of its bytes came, of how many.
    void truncatedAnswer()
    {
        auto* line = new sim::SimulatedTransport(FullModule());
        TestWindow w(line, "4,9600\r\n", "1,1,160,1\r\n");
        for (QPushButton* read : {w->comDoOnce, w->cmdOnceDo1}) {
            line->module().setFault({sim::FaultKind::Truncated, 120, false});
            read->click();
            const QString status = w->txtState->toPlainText();
            QVERIFY2(status.startsWith(" 01 03 40 ") && status.endsWith("\n应答不完整：收到 120/325 字节"), qPrintable(status));
            QCOMPARE(w->grid.box(1, 0)->foreColor(), QColor(Qt::red));
            QVERIFY(TimeoutRows(w).isEmpty());
        }
    }
};

QTEST_MAIN(TestFullModule)
#include "tst_fullmodule.moc"
