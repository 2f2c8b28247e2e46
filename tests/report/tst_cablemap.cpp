// The cable map's statistics, its colour scale, the reading of a cycle from a log and the report's
// summary of faults.

#include "core/Language.h"
#include "measure/ReadingCsv.h"
#include "paint/MapPainter.h"
#include "report/CableMap.h"
#include "report/LogCycle.h"
#include "report/ReportTables.h"

#include <QBuffer>
#include <QtTest>

namespace {

std::uint16_t Raw(double degrees)
{
    return std::uint16_t(qint16(std::lround(degrees * 100)));
}

constexpr std::uint16_t NotWiredRaw = 0xBAD2;

// Three cables of four positions: cable 1 with a fault word at position 3, cable 2 with a silent
// position 2, cable 3 not read.
report::CableMap Fixture()
{
    report::CableMap map(1, 3, 4);
    map.setValues(1, {Raw(20), Raw(21), NotWiredRaw, Raw(22)});
    map.setValues(2, {Raw(24), Raw(25), Raw(26), Raw(27)});
    map.cell(2, 2)->kind = report::CellKind::Silent;
    return map;
}

QString Figures(const report::Summary& s)
{
    return QStringLiteral("%1 values %2..%3 mean %4, %5 faults %6 silent %7 not read")
        .arg(s.values)
        .arg(report::DegreesText(s.minimum), report::DegreesText(s.maximum), report::DegreesText(s.mean()))
        .arg(s.faults)
        .arg(s.silent)
        .arg(s.notRead);
}

QByteArray Line(const char* time, int channel, int position, double degrees)
{
    const std::uint16_t raw = Raw(degrees);
    return QStringLiteral("\"%1\",1,%2,%3,%4,\"%5\",%5\r\n").arg(QLatin1String(time)).arg(channel).arg(position).arg(raw)
        .arg(report::DegreesText(qint16(raw))).toUtf8();
}

report::LogCycle Read(const QByteArray& text, const std::optional<QDateTime>& at = {})
{
    QByteArray bytes = text;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return report::ReadLogCycle(buffer, at, {});
}

const char* const Header = "\"time\",\"address\",\"channel\",\"position\",\"raw\",\"text\",\"value\"\r\n";

} // namespace

class TestCableMap : public QObject {
    Q_OBJECT
private slots:
    void statisticsCountFaultsAndSilenceWithoutAveragingThem()
    {
        const report::Statistics s = report::ComputeStatistics(Fixture());
        QCOMPARE(Figures(s.cables[0]), QStringLiteral("3 values 20.00..22.00 mean 21.00, 1 faults 0 silent 0 not read"));
        QCOMPARE(Figures(s.cables[1]), QStringLiteral("3 values 24.00..27.00 mean 25.67, 0 faults 1 silent 0 not read"));
        QCOMPARE(Figures(s.cables[2]), QStringLiteral("0 values 0.00..0.00 mean 0.00, 0 faults 0 silent 4 not read"));
        QCOMPARE(Figures(s.layers[0]), QStringLiteral("2 values 20.00..24.00 mean 22.00, 0 faults 0 silent 1 not read"));
        QCOMPARE(Figures(s.layers[1]), QStringLiteral("1 values 21.00..21.00 mean 21.00, 0 faults 1 silent 1 not read"));
        QCOMPARE(Figures(s.layers[2]), QStringLiteral("1 values 26.00..26.00 mean 26.00, 1 faults 0 silent 1 not read"));
        QCOMPARE(Figures(s.module), QStringLiteral("6 values 20.00..27.00 mean 23.33, 1 faults 1 silent 4 not read"));
    }

    void hotSpots_data()
    {
        QTest::addColumn<int>("margin");
        QTest::addColumn<QStringList>("expected");
        // Layer 1: 20 and 24, mean 22; layer 4: 22 and 27, mean 24.5.
        QTest::newRow("default 3 °C: none") << 300 << QStringList{};
        QTest::newRow("exactly the margin above is not hot") << 200 << QStringList{"2/4 27.00 over 24.50"};
        QTest::newRow("a hundredth inside the margin is") << 199 << QStringList{"2/1 24.00 over 22.00", "2/4 27.00 over 24.50"};
        QTest::newRow("no margin: a lone value is its layer's mean, never above it")
            << 0 << QStringList{"2/1 24.00 over 22.00", "2/4 27.00 over 24.50"};
    }
    void hotSpots()
    {
        QFETCH(int, margin);
        QFETCH(QStringList, expected);
        QStringList found;
        for (const report::HotSpot& h : report::ComputeStatistics(Fixture(), margin).hotSpots)
            found << QStringLiteral("%1/%2 %3 over %4").arg(h.channel).arg(h.position)
                         .arg(report::DegreesText(h.value), report::DegreesText(h.layerMean));
        QCOMPARE(found, expected);
    }

    void scale_data()
    {
        QTest::addColumn<double>("low");   // NaN: not set
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("even");    // every value 21.00
        QTest::addColumn<int>("scaleLow");
        QTest::addColumn<int>("scaleHigh");
        const double unset = qQNaN();
        QTest::newRow("from the data") << unset << unset << false << 2000 << 2700;
        QTest::newRow("from the limits") << -5.0 << 30.0 << false << -500 << 3000;
        QTest::newRow("high level only: low end from the data") << unset << 30.0 << false << 2000 << 3000;
        QTest::newRow("even data: a degree about it") << unset << unset << true << 2050 << 2150;
    }
    void scale()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, even);
        QFETCH(int, scaleLow);
        QFETCH(int, scaleHigh);
        alarms::Limits limits;
        if (!qIsNaN(low))
            limits.sections[{}].low = low;
        if (!qIsNaN(high))
            limits.sections[{}].high = high;
        report::CableMap map = Fixture();
        if (even)
            map.setValues(2, {Raw(21), Raw(21), Raw(21), Raw(21)}), map.setValues(1, {Raw(21), Raw(21), Raw(21), Raw(21)});
        const report::Scale scale = report::ChooseScale(map, report::ComputeStatistics(map), limits);
        QCOMPARE(scale.low, scaleLow);
        QCOMPARE(scale.high, scaleHigh);
    }

    void colourAtTheScalesEnds()
    {
        const report::Scale scale{-500, 3000};
        QCOMPARE(report::ScalePosition(scale, -500), 0.0);
        QCOMPARE(report::ScalePosition(scale, 3000), 1.0);
        QCOMPARE(report::ScalePosition(scale, 1250), 0.5);
        QCOMPARE(report::ScalePosition(scale, -5000), 0.0);
        QCOMPARE(report::ScalePosition(scale, 9000), 1.0);
        QCOMPARE(paint::ScaleColour(0.0), QColor(13, 8, 135));
        QCOMPARE(paint::ScaleColour(1.0), QColor(240, 249, 33));
        QCOMPARE(paint::ScaleColour(-1.0), paint::ScaleColour(0.0));
        QCOMPARE(paint::ScaleColour(2.0), paint::ScaleColour(1.0));
        // Printed in grey, a warmer cell is never darker than a cooler one.
        int previous = -1;
        for (int k = 0; k <= 100; ++k) {
            const int grey = qGray(paint::ScaleColour(k / 100.0).rgb());
            QVERIFY2(grey >= previous, qPrintable(QString::number(k)));
            previous = grey;
        }
    }

    void theLastCycleOfALog()
    {
        QByteArray log = Header;
        // The window's all-channel read: a time per channel.
        for (int p = 1; p <= 3; ++p)
            log += Line("2025-03-01T10:00:00.000+01:00", 1, p, 20 + p);
        for (int p = 1; p <= 3; ++p)
            log += Line("2025-03-01T10:00:00.300+01:00", 2, p, 30 + p);
        // The next cycle: cable 2 gave nothing, a damaged line inside cable 1, a header of a joined file.
        log += Line("2025-03-01T10:01:00.000+01:00", 1, 1, 25);
        log += "\"2025-03-01T10:01:00.000+01:00\",1,1,2,2600,\"26.01\",26.01\r\n";
        log += Line("2025-03-01T10:01:00.000+01:00", 1, 3, 27);
        log += Header;
        log += "nonsense\r\n";
        for (int p = 1; p <= 3; ++p)
            log += Line("2025-03-01T10:01:00.600+01:00", 3, p, 10 + p);

        const report::LogCycle last = Read(log);
        QVERIFY(last.map);
        const report::CableMap& map = *last.map;
        QCOMPARE(last.cycles, 2);
        QCOMPARE(map.damagedLines, 2);
        QCOMPARE(map.channels(), 3);
        QCOMPARE(map.positions(), 3);
        QCOMPARE(map.time, QDateTime::fromString("2025-03-01T10:01:00.600+01:00", Qt::ISODateWithMs));
        QVERIFY(!map.channelRead(2));
        QCOMPARE(report::CellText(*map.cell(2, 1)), QStringLiteral("未读"));
        QCOMPARE(report::CellText(*map.cell(1, 1)), QStringLiteral("25.00"));
        QCOMPARE(map.cell(1, 2)->kind, report::CellKind::NotRead);
        QCOMPARE(report::CellText(*map.cell(3, 3)), QStringLiteral("13.00"));

        const report::LogCycle first = Read(log, report::ParseTime("2025-03-01 10:00:30+01:00"));
        QVERIFY(first.map);
        QCOMPARE(first.cycles, 1);
        QCOMPARE(first.map->channels(), 3); // the log's size, so that cable 3 says "not read"
        QCOMPARE(report::CellText(*first.map->cell(2, 3)), QStringLiteral("33.00"));
        QVERIFY(!first.map->channelRead(3));

        QVERIFY(!Read(log, report::ParseTime("2025-03-01T09:00:00+01:00")).map);
        QVERIFY(!Read(Header).map);
        QVERIFY(!report::ParseTime(QStringLiteral("yesterday")));
    }

    // Every form of time a log has held reads: the offset in digits (also +00:00), "Z" and no
    // milliseconds from older files; a time without any zone is local.
    void timesOfEveryForm_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<qint64>("ms"); // since the epoch; -1: local time of 2026-12-18 06:10:00.250
        const qint64 moment = QDateTime::fromString("2026-12-18T05:10:00.250Z", Qt::ISODateWithMs).toMSecsSinceEpoch();
        QTest::newRow("offset") << "2026-12-18T06:10:00.250+01:00" << moment;
        QTest::newRow("zero offset in digits") << "2026-12-18T05:10:00.250+00:00" << moment;
        QTest::newRow("negative offset") << "2026-12-18T01:40:00.250-03:30" << moment;
        QTest::newRow("UTC as Z") << "2026-12-18T05:10:00.250Z" << moment;
        QTest::newRow("without milliseconds") << "2026-12-18T06:10:00+01:00" << moment - 250;
        QTest::newRow("without a zone") << "2026-12-18T06:10:00.250" << qint64(-1);
        QTest::newRow("as written now") << measure::ReadingTime(QDateTime::fromMSecsSinceEpoch(moment)) << moment;
    }
    void timesOfEveryForm()
    {
        QFETCH(QString, time);
        QFETCH(qint64, ms);
        const QByteArray stamp = time.toLatin1();
        const report::LogCycle cycle = Read(QByteArray(Header) + Line(stamp.constData(), 1, 1, 20) + Line(stamp.constData(), 2, 1, 21));
        QVERIFY(cycle.map);
        QCOMPARE(cycle.map->damagedLines, 0);
        QCOMPARE(cycle.cycles, 1);
        const qint64 expected = ms >= 0 ? ms : QDateTime(QDate(2026, 12, 18), QTime(6, 10, 0, 250)).toMSecsSinceEpoch();
        QCOMPARE(cycle.map->time.toMSecsSinceEpoch(), expected);
        QCOMPARE(report::ParseTime(time)->toMSecsSinceEpoch(), expected);
    }

    // The companion writes one time for every channel of a round; the alarms are those of the cycle's time.
    void companionRoundsAndTheirAlarms()
    {
        QByteArray log = Header;
        for (const char* time : {"2025-03-01T10:00:00.000+01:00", "2025-03-01T10:01:00.000+01:00"})
            for (int c = 1; c <= 2; ++c)
                for (int p = 1; p <= 2; ++p)
                    log += Line(time, c, p, 20);
        log += "\"2025-03-01T10:02:00.000+01:00\",1,1,1,47826,\"未接线\",\r\n";
        log += Line("2025-03-01T10:02:00.000+01:00", 1, 2, 85);
        const report::LogCycle cycle = Read(log);
        QCOMPARE(cycle.cycles, 3);
        QCOMPARE(cycle.map->damagedLines, 0);
        QCOMPARE(cycle.map->cell(1, 1)->kind, report::CellKind::Fault);
        QCOMPARE(cycle.map->cell(1, 1)->state, alarms::State::Fault);
        QCOMPARE(cycle.map->alarms.size(), std::size_t(1));
        QCOMPARE(cycle.map->alarms[0].key, (alarms::SensorKey{1, 1, 1}));
        // 85.00 after a run of values is a value.
        QCOMPARE(cycle.map->cell(1, 2)->state, alarms::State::Normal);
        QVERIFY(!cycle.map->channelRead(2));
    }

    // The window's log (and read --format csv with sensors.csv) carries each named sensor's corrected
    // value: the report's map, statistics and alarms take it; a log without the column, the raw value.
    void correctedValuesOfALog_data()
    {
        QTest::addColumn<QByteArray>("line");   // position 1's, after a header with the two added columns
        QTest::addColumn<bool>("column");       // the header names them
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("state");         // judged against high=30
        QTest::addColumn<int>("moduleHigh");    // with position 2 at 20.00
        QTest::newRow("30.40 corrected 29.90: not above 30")
            << QByteArray(",1,1,1,3040,\"30.40\",30.40,\"door\",\"29.90\"") << true << "29.90" << int(alarms::State::Normal) << 2990;
        QTest::newRow("29.80 corrected 30.30: above 30")
            << QByteArray(",1,1,1,2980,\"29.80\",29.80,\"door\",\"30.30\"") << true << "30.30" << int(alarms::State::High) << 3030;
        QTest::newRow("not wired: never corrected")
            << QByteArray(",1,1,1,47826,\"未接线\",,\"door\",\"\"") << true << "未接线" << int(alarms::State::Fault) << 2000;
        QTest::newRow("a log without the column: as read")
            << QByteArray(",1,1,1,3040,\"30.40\",30.40") << false << "30.40" << int(alarms::State::High) << 3040;
    }
    void correctedValuesOfALog()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, column);
        QFETCH(QString, shown);
        QFETCH(int, state);
        QFETCH(int, moduleHigh);
        const QByteArray time = "\"2025-03-01T10:00:00.000+01:00\"";
        QByteArray log = QByteArray(Header).chopped(2) + (column ? ",\"alias\",\"corrected\"\r\n" : "\r\n");
        log += time + line + "\r\n" + time + ",1,1,2,2000,\"20.00\",20.00" + (column ? ",\"\",\"\"\r\n" : "\r\n");
        QBuffer buffer(&log);
        buffer.open(QIODevice::ReadOnly);
        alarms::Limits limits;
        limits.sections[{}].high = 30;
        const report::LogCycle cycle = report::ReadLogCycle(buffer, {}, limits);
        QVERIFY(cycle.map);
        QCOMPARE(cycle.map->damagedLines, 0);
        QCOMPARE(report::CellText(*cycle.map->cell(1, 1)), shown);
        QCOMPARE(int(cycle.map->cell(1, 1)->state), state);
        QCOMPARE(report::ComputeStatistics(*cycle.map).module.maximum, moduleHigh);
    }

    // The 1-Wire power-on value, judged suspect, would stretch the scale to 85 and be the module's hot spot:
    // it is counted as the faults are, not taken. Read three times in a row it is a value again.
    void aSuspectValueStaysOutOfTheScaleAndTheFigures_data()
    {
        QTest::addColumn<int>("cycles");
        QTest::addColumn<int>("suspect");
        QTest::addColumn<int>("high");      // the module's maximum, and the automatic scale's high end
        QTest::addColumn<QStringList>("hot");
        QTest::newRow("first reading: suspect") << 1 << 1 << 3620 << QStringList{"2/3 36.20"};
        QTest::newRow("third in a row: a value") << 3 << 0 << 8500 << QStringList{"1/2 85.00", "2/3 36.20"};
    }
    void aSuspectValueStaysOutOfTheScaleAndTheFigures()
    {
        QFETCH(int, cycles);
        QFETCH(int, suspect);
        QFETCH(int, high);
        QFETCH(QStringList, hot);
        QByteArray log = Header;
        for (int k = 0; k < cycles; ++k) {
            const QByteArray time = QStringLiteral("2025-03-01T10:0%1:00.000+01:00").arg(k).toLatin1();
            for (int c = 1; c <= 2; ++c)
                for (int p = 1; p <= 4; ++p)
                    log += Line(time.constData(), c, p, c == 1 && p == 2 ? 85 : c == 2 && p == 3 ? 36.2 : 18 + 0.1 * p);
        }
        const report::LogCycle cycle = Read(log);
        QVERIFY(cycle.map);
        const report::CableMap& map = *cycle.map;
        QCOMPARE(map.cell(1, 2)->state == alarms::State::Suspect, suspect == 1);
        const report::Statistics s = report::ComputeStatistics(map);
        QCOMPARE(s.module.suspect, suspect);
        QCOMPARE(s.cables[0].suspect, suspect);
        QCOMPARE(s.module.values, 8 - suspect);
        QCOMPARE(s.module.maximum, high);
        QCOMPARE(s.layers[1].maximum, suspect ? 1820 : 8500);
        QStringList found;
        for (const report::HotSpot& h : s.hotSpots)
            found << QStringLiteral("%1/%2 %3").arg(h.channel).arg(h.position).arg(report::DegreesText(h.value));
        QCOMPARE(found, hot);
        const report::Scale scale = report::ChooseScale(map, s, {});
        QCOMPARE(scale.low, 1810);
        QCOMPARE(scale.high, high);
    }

    // A cable of one sensor is 159 "not wired" alarms: the report sums each cable's faults, silence and
    // suspect values up in a row per kind, and lists value alarms one by one.
    void faultsAreSummedUpPerCable_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("zh") << false
                            << QStringList{"通道3|位置 40 可疑（上电值）|警告", "通道7|位置 2-160 未接线|警告",
                                           "通道9|位置 3-5, 9, 12 无应答|严重", "通道9|位置 6 未识别|警告",
                                           "通道9|位置 7-8 未接线|警告"};
        QTest::newRow("en") << true
                            << QStringList{"Channel 3|position 40 suspect (power-on value)|warning",
                                           "Channel 7|positions 2-160 not wired|warning",
                                           "Channel 9|positions 3-5, 9, 12 no answer|critical", "Channel 9|position 6 no ID|warning",
                                           "Channel 9|positions 7-8 not wired|warning"};
    }
    void faultsAreSummedUpPerCable()
    {
        QFETCH(bool, english);
        QFETCH(QStringList, rows);
        const std::unique_ptr<QTranslator> translator = english ? core::LoadTranslator(core::UiLanguage::English) : nullptr;
        if (english)
            QVERIFY(translator && QCoreApplication::installTranslator(translator.get()));
        report::CableMap map(1, 10, 160);
        const qint64 since = QDateTime::fromString(QStringLiteral("2025-03-01T10:00:00+01:00"), Qt::ISODate).toMSecsSinceEpoch();
        const auto alarm = [&](int channel, int position, alarms::State state, alarms::Severity severity, qint64 offsetMs = 0) {
            alarms::Status status;
            status.state = state;
            status.severity = severity;
            status.sinceMs = since + offsetMs;
            if (state == alarms::State::High)
                status.value = 31.5, status.limit = 30;
            map.alarms.push_back({{1, channel, position}, status});
        };
        map.setValue(3, 40, Raw(85));
        alarm(3, 40, alarms::State::Suspect, alarms::Severity::Warning);
        map.setValue(5, 1, Raw(31.5));
        alarm(5, 1, alarms::State::High, alarms::Severity::Warning);
        for (int p = 2; p <= 160; ++p) {
            map.setValue(7, p, NotWiredRaw);
            alarm(7, p, alarms::State::Fault, alarms::Severity::Warning, p == 2 ? 0 : 60000);
        }
        for (int p : {3, 4, 5, 9, 12})
            alarm(9, p, alarms::State::Silent, alarms::Severity::Critical);
        map.setValue(9, 6, 0xB492);
        alarm(9, 6, alarms::State::Fault, alarms::Severity::Warning);
        for (int p : {7, 8}) {
            map.setValue(9, p, NotWiredRaw);
            alarm(9, p, alarms::State::Fault, alarms::Severity::Warning);
        }
        const report::ReportContent content = report::MakeReport(map, report::ComputeStatistics(map), 300);
        const auto table = [&](int index) { return content.tables[std::size_t(index)]; };
        QCOMPARE(content.tables.size(), std::size_t(6));
        QStringList found;
        for (const QStringList& row : table(4).rows) {
            // The earliest time of the group, in local time to the second.
            QCOMPARE(row.value(3), QDateTime::fromMSecsSinceEpoch(since).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            found << row.mid(0, 3).join(QLatin1Char('|'));
        }
        QCOMPARE(found, rows);
        QCOMPARE(table(3).rows.size(), std::size_t(1)); // the value alarm alone
        QCOMPARE(table(3).rows[0].value(0), report::PlaceText(5, 1));
    }
};

QTEST_GUILESS_MAIN(TestCableMap)
#include "tst_cablemap.moc"
