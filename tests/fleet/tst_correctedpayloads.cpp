// A sensor with an offset in sensors.csv, as the fleet monitor publishes it: the reading's payload and
// its channel figures (Home Assistant's channel sensors), the alarms and Prometheus's temperature all
// report raw + offset; the raw word stays in the payload.

#include "fleet/AlarmWatch.h"
#include "fleet/Metrics.h"
#include "fleet/Payloads.h"

#include <QtTest>

namespace {

// The line of a metric for position 1 of channel 1; empty when there is none.
QByteArray PositionOneLine(const QByteArray& exposition, const QByteArray& metric)
{
    for (const QByteArray& line : exposition.split('\n'))
        if (line.startsWith(metric + '{') && line.contains("position=\"1\"}"))
            return line;
    return {};
}

} // namespace

class TestCorrectedPayloads : public QObject {
    Q_OBJECT
private slots:
    void everyOutput_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("offset");          // hundredths
        QTest::addColumn<QByteArray>("value");    // position 1 in the payload
        QTest::addColumn<QByteArray>("figures");  // the channel's, with position 2 at 20.00 not named
        QTest::addColumn<int>("state");           // judged against high=30
        QTest::addColumn<QByteArray>("prometheus");
        QTest::newRow("30.40 -0.50: not above 30")
            << 3040 << -50 << QByteArray("\"raw\":3040,\"value\":30.40,\"status\":\"ok\",\"serial\":\"28 1C 7A 5B 06 00 00 75\",\"corrected\":29.90}")
            << QByteArray("\"minimum\":20.00,\"average\":24.95,\"maximum\":29.90}") << int(alarms::State::Normal)
            << QByteArray(" 29.90");
        QTest::newRow("29.80 +0.50: above 30")
            << 2980 << 50 << QByteArray("\"raw\":2980,\"value\":29.80,\"status\":\"ok\",\"serial\":\"28 1C 7A 5B 06 00 00 75\",\"corrected\":30.30}")
            << QByteArray("\"minimum\":20.00,\"average\":25.15,\"maximum\":30.30}") << int(alarms::State::High)
            << QByteArray(" 30.30");
        QTest::newRow("not wired: never corrected")
            << 0xBAD2 << 50 << QByteArray("\"value\":null,\"status\":\"not wired\",\"serial\":\"28 1C 7A 5B 06 00 00 75\"}")
            << QByteArray("\"minimum\":20.00,\"average\":20.00,\"maximum\":20.00}") << int(alarms::State::Fault) << QByteArray();
    }
    void everyOutput()
    {
        QFETCH(int, raw);
        QFETCH(int, offset);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, figures);
        QFETCH(int, state);
        QFETCH(QByteArray, prometheus);
        fleet::ChannelReading reading{"2025-03-01T10:00:00.000+01:00", 1'740'819'600'000, 1, 1,
                                      {std::uint16_t(raw), 2000}, {}};
        reading.identities.resize(2);
        reading.identities[0].serial = "28 1C 7A 5B 06 00 00 75";
        reading.identities[0].offsetHundredths = offset;

        const QByteArray payload = fleet::ReadingMessage("lab", reading).payload;
        QVERIFY2(payload.contains(value), payload.constData());
        QVERIFY2(payload.endsWith(figures), payload.constData());

        alarms::Limits limits;
        limits.sections[{}].high = 30;
        fleet::AlarmWatch watch("lab", limits, {});
        watch.take(reading);
        const auto active = watch.active();
        const auto found = std::ranges::find(active, alarms::SensorKey{1, 1, 1}, [](const auto& entry) { return entry.first; });
        QCOMPARE(found == active.end() ? int(alarms::State::Normal) : int(found->second.state), state);

        fleet::FleetConfig config;
        config.station = "lab";
        config.buses.push_back({});
        config.buses.back().modules.push_back({1, 1, 2});
        fleet::FleetMetrics metrics(config);
        metrics.take(reading);
        const QByteArray line = PositionOneLine(metrics.exposition({}, nullptr), "qx_temperature_celsius");
        QVERIFY2(prometheus.isEmpty() ? line.isEmpty() : line.endsWith(prometheus), line.constData());
    }
};

QTEST_GUILESS_MAIN(TestCorrectedPayloads)
#include "tst_correctedpayloads.moc"
