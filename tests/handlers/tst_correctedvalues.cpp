// A sensor with an offset in sensors.csv, on the simulated module: every view of the window reports
// the value the box shows, raw + offset, and judges that one against the limits.

#include "support/TestWindow.h"

#include "report/ReportTables.h"
#include "sim/SimulatedTransport.h"

#include <QtTest>

using alarms::State;

namespace {

const QByteArray Serial = "28 1C 7A 5B 06 00 00 75";

// Channel 1: position 1 reads `value` and is named with `offset`; position 2 reads 20.00, not named.
sim::SimulatedTransport* SimLine(const QByteArray& value)
{
    std::string error;
    const auto parsed = sim::ParseState(("channel 1 sensors 2 from 20.00 step 0\nvalue 1 1 " + value + "\n").constData(), &error);
    Q_ASSERT_X(parsed, "SimLine", error.c_str());
    return new sim::SimulatedTransport(*parsed);
}

} // namespace

class TestCorrectedValues : public QObject {
    Q_OBJECT
private slots:
    void everyView_data()
    {
        QTest::addColumn<QByteArray>("value");  // the module's, as a state-file word
        QTest::addColumn<QByteArray>("offset"); // sensors.csv's
        QTest::addColumn<QString>("shown");     // the box's and the cable cell's text
        QTest::addColumn<int>("state");         // the judge's, with high=30
        QTest::addColumn<int>("charted");       // the trend's minimum, hundredths; -1: a fault counted
        QTest::addColumn<int>("channelHigh");   // the trend's channel maximum and the cable map's, hundredths
        QTest::newRow("30.40 -0.50: not above 30") << QByteArray("30.40") << QByteArray("-0.50") << "29.90"
                                                   << int(State::Normal) << 2990 << 2990;
        QTest::newRow("29.80 +0.50: above 30") << QByteArray("29.80") << QByteArray("+0.50") << "30.30" << int(State::High)
                                               << 3030 << 3030;
        QTest::newRow("not wired: never corrected") << QByteArray("not-wired") << QByteArray("+0.50") << "未接线"
                                                    << int(State::Fault) << -1 << 2000;
    }
    void everyView()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, offset);
        QFETCH(QString, shown);
        QFETCH(int, state);
        QFETCH(int, charted);
        QFETCH(int, channelHigh);
        TestWindow w(SimLine(value), "4,9600\r\n", "1,1,2,1\r\n",
                     {{"known-serials.csv", "address,channel,position,serial\r\n1,1,1,\"" + Serial + "\"\r\n"},
                      {"sensors.csv", Serial + ",door," + offset + "\n"},
                      {"limits.ini", "[defaults]\nhigh=30\n"}});
        QVERIFY(w.dialogs.messages.isEmpty());
        handlers::TrendChart& trend = w.handlers().trendChart;
        QVERIFY(trend.Toggle({1, 1}));
        w->txtChannel->setText("1");
        w->txtDataLength->setText("2");
        w->comDoOnce->click();

        QCOMPARE(w->grid.box(1, 0)->text(), shown);
        QVERIFY2(w->grid.box(1, 0)->toolTip().startsWith(report::PlaceText(1, 1) + "\ndoor\n"), qPrintable(w->grid.box(1, 0)->toolTip()));
        const alarms::Status* status = w.handlers().alarms.judge().status({1, 1, 1});
        QVERIFY(status);
        QCOMPARE(int(status->state), state);
        if (status->value)
            QCOMPARE(*status->value, shown.toDouble());

        const measure::TrendStatistics& statistics = trend.store().series().at(0).statistics;
        QCOMPARE(statistics.values > 0 ? statistics.minimum : -1, charted);
        QCOMPARE(int(qint16(trend.channelFigures().at(1).figures[2].back().raw)), channelHigh);

        handlers::CableView& cable = w.handlers().cableView;
        cable.Refresh();
        QCOMPARE(report::CellText(*cable.map().cell(1, 1)), shown);
        QCOMPARE(cable.statistics().module.maximum, channelHigh);
        QCOMPARE(int(cable.map().cell(1, 1)->state), state);
    }
};

QTEST_MAIN(TestCorrectedValues)
#include "tst_correctedvalues.moc"
