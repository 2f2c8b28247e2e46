#include "measure/TrendStore.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <map>

using namespace measure;

namespace {

constexpr std::uint16_t NotWiredRaw = 0xBAD2;
constexpr std::uint16_t NotRecognisedRaw = 0xB492;

std::uint16_t Raw(int hundredths)
{
    return std::uint16_t(hundredths < 0 ? hundredths + 65536 : hundredths);
}

// One reading a second from t = 0; values as hundredths, or a fault raw given as its negative code.
TrendHistory Samples(const std::vector<std::uint16_t>& raws)
{
    TrendHistory samples;
    qint64 ms = 0;
    for (std::uint16_t raw : raws) {
        samples.push_back({ms, raw, 1});
        ms += 1000;
    }
    return samples;
}

std::vector<double> Values(const std::vector<TrendPoint>& points)
{
    std::vector<double> values;
    for (const TrendPoint& p : points)
        values.push_back(p.value);
    return values;
}

} // namespace

Q_DECLARE_METATYPE(measure::TrendHistory)

class TestTrendStore : public QObject {
    Q_OBJECT
private slots:
    void seriesFollowTheirSensors()
    {
        TrendStore store;
        QVERIFY(store.add({3, 2}));
        QVERIFY(!store.add({3, 2}));
        QVERIFY(store.add({4, 1}));
        const std::uint16_t group3[] = {Raw(100), Raw(-250), NotRecognisedRaw};
        QVERIFY(store.append(1000, 7, 3, group3));
        QVERIFY(!store.append(2000, 7, 5, group3)); // no charted sensor in group 5
        QVERIFY(!store.append(3000, 7, 4, {})); // too short for position 1

        QCOMPARE(store.series().size(), std::size_t(2));
        const TrendSeries& three = store.series()[0];
        QCOMPARE(three.samples.size(), std::size_t(1));
        QCOMPARE(three.samples[0].raw, Raw(-250));
        QCOMPARE(int(three.samples[0].address), 7);
        QVERIFY(store.series()[1].samples.empty());

        QVERIFY(store.remove({3, 2}));
        QVERIFY(!store.remove({3, 2}));
        QVERIFY(!store.contains({3, 2}));
        for (int p = 1; p <= TrendStore::MaxSeries; ++p)
            store.add({1, p});
        QCOMPARE(int(store.series().size()), TrendStore::MaxSeries);
        QVERIFY(!store.add({2, 1}));
    }

    void statisticsSkipFaults()
    {
        TrendStore store;
        store.add({1, 1});
        qint64 ms = 0;
        for (std::uint16_t raw : {Raw(2000), NotWiredRaw, Raw(-150), NotRecognisedRaw, Raw(2600)}) {
            const std::uint16_t group[] = {raw};
            store.append(ms += 1000, 1, 1, group);
        }
        const TrendStatistics& s = store.series()[0].statistics;
        QCOMPARE(s.values, qint64(3));
        QCOMPARE(s.faults, qint64(2));
        QCOMPARE(s.minimum, -150);
        QCOMPARE(s.maximum, 2600);
        QCOMPARE(s.mean(), (2000 - 150 + 2600) / 3.0);
    }

    // Older readings go as new ones come; the statistics keep counting everything since the start.
    void keepsItsSpan()
    {
        TrendStore store(10'000);
        store.add({1, 1});
        for (qint64 ms = 0; ms <= 60'000; ms += 1000) {
            const std::uint16_t group[] = {Raw(int(ms / 1000))};
            store.append(ms, 1, 1, group);
        }
        const auto& samples = store.series()[0].samples;
        QCOMPARE(samples.front().ms, qint64(50'000));
        QCOMPARE(samples.back().ms, qint64(60'000));
        QCOMPARE(store.series()[0].statistics.values, qint64(61));
        QCOMPARE(store.timeRange(), std::make_pair(qint64(50'000), qint64(60'000)));
    }

    // Whatever the data, every slice's minimum and maximum are drawn where and when they were read,
    // in time order, and a slice gives at most two points.
    void decimationKeepsMinimumAndMaximum()
    {
        QRandomGenerator random(42);
        TrendHistory samples;
        for (qint64 ms = 0; ms < 100'000; ms += 7)
            samples.push_back({ms, Raw(random.bounded(-15000, 40000)) /* clear of the fault codes */, 1});
        // Runs of readings taken whole then no longer start at the first reading held.
        for (int dropped = 0; dropped < 5; ++dropped)
            samples.pop_front();
        for (int buckets : {1, 37, 500, 20'000}) {
            const qint64 from = 10'000, to = 90'000;
            const TrendDrawing drawing = Decimate(samples, from, to, buckets);
            QCOMPARE(drawing.segments.size(), std::size_t(1));
            QVERIFY(drawing.marks.empty());
            const std::vector<TrendPoint>& points = drawing.segments[0];
            QVERIFY(std::is_sorted(points.begin(), points.end(), [](auto& a, auto& b) { return a.ms < b.ms; }));
            QVERIFY(points.size() <= std::size_t(2 * buckets + 2));
            // The readings just outside reach the edges.
            QVERIFY(points.front().ms < from && points.back().ms > to);

            std::map<qint64, std::pair<TrendSample, TrendSample>> expected; // slice: lowest, highest
            for (const TrendSample& s : samples) {
                if (s.ms < from || s.ms > to)
                    continue;
                const qint64 b = std::min<qint64>((s.ms - from) * buckets / (to - from), buckets - 1);
                auto [it, fresh] = expected.try_emplace(b, s, s);
                if (SignedValue(s.raw) < SignedValue(it->second.first.raw))
                    it->second.first = s;
                if (SignedValue(s.raw) > SignedValue(it->second.second.raw))
                    it->second.second = s;
            }
            for (const auto& [bucket, extremes] : expected)
                for (const TrendSample& s : {extremes.first, extremes.second}) {
                    const bool drawn = std::any_of(points.begin(), points.end(), [&](const TrendPoint& p) {
                        return p.ms == s.ms && p.value == SignedValue(s.raw) / 100.0;
                    });
                    QVERIFY2(drawn, qPrintable(QString("%1 slices: slice %2 lost %3 at %4 ms").arg(buckets).arg(bucket).arg(SignedValue(s.raw)).arg(s.ms)));
                }
        }
    }

    void faultsBreakTheLine_data()
    {
        QTest::addColumn<TrendHistory>("samples");
        QTest::addColumn<int>("buckets");
        QTest::addColumn<QList<QList<double>>>("segments");
        // Marks as time (s) and kind (0 not wired, 1 not recognised, 2 suspect).
        QTest::addColumn<QList<QList<int>>>("marks");
        QTest::newRow("a gap") << Samples({Raw(100), Raw(200), NotWiredRaw, NotWiredRaw, Raw(300)}) << 5
                               << QList<QList<double>>{{1, 2}, {3}} << QList<QList<int>>{{2, 0}, {3, 0}};
        QTest::newRow("faults first") << Samples({NotRecognisedRaw, Raw(-50), Raw(-70)}) << 3
                                      << QList<QList<double>>{{-0.5, -0.7}} << QList<QList<int>>{{0, 1}};
        QTest::newRow("nothing but faults") << Samples({NotWiredRaw, NotRecognisedRaw}) << 2
                                            << QList<QList<double>>{} << QList<QList<int>>{{0, 0}, {1, 1}};
        // One slice of all five: broken once, at its first fault, one mark a kind.
        QTest::newRow("both kinds in one slice") << Samples({Raw(500), NotWiredRaw, Raw(100), NotRecognisedRaw, NotWiredRaw, Raw(900)}) << 1
                                                 << QList<QList<double>>{{5}, {1, 9}} << QList<QList<int>>{{1, 0}, {3, 1}};
        // The power-on value after a fault is no value: the line breaks and it is marked, not drawn.
        TrendHistory powerOn = Samples({Raw(2000), NotWiredRaw, Raw(8500), Raw(2100)});
        TrendHistory suspect;
        for (TrendSample sample : powerOn) {
            sample.suspect = sample.raw == Raw(8500);
            suspect.push_back(sample);
        }
        QTest::newRow("a suspect value") << suspect << 4 << QList<QList<double>>{{20}, {21}} << QList<QList<int>>{{1, 0}, {2, 2}};
        // Long enough that runs of readings are taken whole, up to the run that holds the fault.
        std::vector<std::uint16_t> rising, fault{NotWiredRaw}, falling;
        for (int i = 0; i < 20; ++i) {
            rising.push_back(Raw(10 * i));
            falling.push_back(Raw(300 - 10 * i));
        }
        rising.insert(rising.end(), fault.begin(), fault.end());
        rising.insert(rising.end(), falling.begin(), falling.end());
        QTest::newRow("a fault amid long runs") << Samples(rising) << 1 << QList<QList<double>>{{0, 1.9}, {3, 1.1}}
                                                << QList<QList<int>>{{20, 0}};
    }
    void faultsBreakTheLine()
    {
        QFETCH(TrendHistory, samples);
        QFETCH(int, buckets);
        QFETCH(QList<QList<double>>, segments);
        QFETCH(QList<QList<int>>, marks);
        const TrendDrawing drawing = Decimate(samples, 0, samples.back().ms, buckets);
        QCOMPARE(int(drawing.segments.size()), int(segments.size()));
        for (qsizetype i = 0; i < segments.size(); ++i)
            QCOMPARE(Values(drawing.segments[std::size_t(i)]), std::vector<double>(segments[i].begin(), segments[i].end()));
        QCOMPARE(int(drawing.marks.size()), int(marks.size()));
        for (qsizetype i = 0; i < marks.size(); ++i) {
            const TrendMark& m = drawing.marks[std::size_t(i)];
            QCOMPARE(m.ms, qint64(marks[i][0] * 1000));
            QCOMPARE(int(m.kind), marks[i][1]);
        }
    }

    // Every sensor's readings are kept compact and come back exactly: values with small and large
    // steps, fault words, the power-on value judged suspect, offsets that change, a group that grows,
    // across the runs the archive cuts them into.
    void archiveGivesBackEveryReading()
    {
        QRandomGenerator random(7);
        TrendArchive archive;
        constexpr int Positions = 5;
        std::map<int, std::vector<TrendSample>> expected; // by position
        std::vector<PowerOnWatch> watches(Positions + 1);
        std::vector<std::uint16_t> last(Positions + 1, Raw(2000));
        const std::size_t cycles = 3 * TrendArchive::RunLength + 17;
        for (std::size_t c = 0; c < cycles; ++c) {
            const int positions = c < cycles / 2 ? Positions : Positions + 1;
            const int offset = c < 300 ? 0 : 25;
            std::vector<std::uint16_t> raw(static_cast<std::size_t>(positions));
            std::vector<int> offsets(std::size_t(positions), offset);
            for (int k = 0; k < positions; ++k) {
                const int pick = random.bounded(100);
                std::uint16_t& value = last[std::size_t(k)];
                if (pick < 3)
                    value = NotWiredRaw;
                else if (pick < 6)
                    value = Raw(8500);
                else if (pick < 8)
                    value = Raw(random.bounded(-5500, 12500));
                else if (FaultOf(value) != Fault::None)
                    value = Raw(1500);
                else
                    value = std::uint16_t(value + random.bounded(pick < 20 ? -120 : -7, pick < 20 ? 120 : 8));
                raw[std::size_t(k)] = value;
            }
            const qint64 ms = qint64(c) * 1000;
            archive.append(ms, 1 + int(c % 3), 2, raw, offsets);
            for (int k = 0; k < positions; ++k) {
                const bool suspect = watches[std::size_t(k)].take(raw[std::size_t(k)]);
                QCOMPARE(bool(archive.suspect(2)[std::size_t(k)]), suspect);
                expected[k + 1].push_back({ms, raw[std::size_t(k)], std::uint8_t(1 + c % 3), std::int16_t(offset), suspect});
            }
        }
        for (int position = 1; position <= Positions + 1; ++position) {
            TrendHistory history;
            archive.read({2, position}, 0, history);
            const std::vector<TrendSample>& wanted = expected[position];
            QCOMPARE(history.size(), wanted.size());
            for (std::size_t i = 0; i < wanted.size(); ++i) {
                const TrendSample& got = history[i];
                QVERIFY2(got.ms == wanted[i].ms && got.raw == wanted[i].raw && got.address == wanted[i].address
                             && got.offset == wanted[i].offset && got.suspect == wanted[i].suspect,
                         qPrintable(QString("position %1, reading %2: raw %3, not %4").arg(position).arg(i).arg(got.raw).arg(wanted[i].raw)));
            }
        }
        TrendHistory none;
        archive.read({3, 1}, 0, none);
        archive.read({2, 0}, 0, none);
        QVERIFY(none.empty());
    }

    // A sensor charted comes with the past the store holds of it, within the span, its statistics
    // counted over it; the archive lets go of what is older.
    void aChartedSensorComesWithItsPast()
    {
        TrendStore store(100'000);
        for (qint64 ms = 0; ms < 1000 * 1000; ms += 1000) {
            const std::uint16_t group[] = {Raw(int(ms / 1000)), ms == 990'000 ? Raw(8500) : NotWiredRaw};
            store.append(ms, 1, 4, group);
        }
        QVERIFY(store.add({4, 1}));
        const TrendHistory& past = store.series()[0].samples;
        QCOMPARE(past.size(), std::size_t(101));
        QCOMPARE(past.front().ms, qint64(899'000));
        QCOMPARE(past.back().raw, Raw(999));
        QCOMPARE(store.series()[0].statistics.values, qint64(101));
        QCOMPARE(store.series()[0].statistics.minimum, 899);
        QVERIFY(store.add({4, 2}));
        const TrendStatistics& second = store.series()[1].statistics;
        QCOMPARE(second.faults, qint64(100));
        QCOMPARE(second.suspect, qint64(1));
        QCOMPARE(second.values, qint64(0));
        QVERIFY(store.archive().readings() < 2 * (100 + TrendArchive::RunLength));
    }
};

QTEST_GUILESS_MAIN(TestTrendStore)
#include "tst_trendstore.moc"
