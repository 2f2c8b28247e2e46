// The judgement of readings: one table of readings and the state after each, the rise history kept
// bounded and across a restart, and the events' lines.

#include "alarms/EventCsv.h"
#include "alarms/Judge.h"
#include "core/DelimitedText.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace alarms;

namespace {

const SensorKey Sensor{12, 3, 5};

Limits Read(const QByteArray& defaults)
{
    QTemporaryDir dir;
    const LimitsReading r = ReadLimits(WriteTestFile(dir, "limits.ini", "[defaults]\n" + defaults));
    if (!r.limits)
        qFatal("%s", qPrintable(r.errors.join('\n')));
    return *r.limits;
}

std::uint16_t Raw(double celsius)
{
    return std::uint16_t(qRound(celsius * 100) & 0xFFFF);
}

// "SECONDS:VALUE>STATE": VALUE in °C, "unwired", "unrecognised" or "-" for no answer; STATE a state
// name, "!" after it for critical.
struct Step {
    qint64 ms = 0;
    std::optional<std::uint16_t> raw;
    State state = State::Normal;
    Severity severity = Severity::None;
};

Step Parse(const QString& token)
{
    const QStringList parts = token.split(QRegularExpression("[:>]"));
    Q_ASSERT(parts.size() == 3);
    Step step;
    step.ms = parts[0].toLongLong() * 1000;
    if (parts[1] == "unwired")
        step.raw = 0xBAD2;
    else if (parts[1] == "unrecognised")
        step.raw = 0xB492;
    else if (parts[1] != "-")
        step.raw = Raw(parts[1].toDouble());
    QString name = parts[2];
    const bool critical = name.endsWith('!');
    name.remove('!');
    step.state = StateFromName(name).value();
    step.severity = critical                         ? Severity::Critical
                    : step.state == State::Normal ? Severity::None
                                                     : Severity::Warning;
    return step;
}

} // namespace

class TestJudge : public QObject {
    Q_OBJECT
private slots:
    void readingsToStates_data()
    {
        QTest::addColumn<QByteArray>("limits"); // the [defaults] section
        QTest::addColumn<QString>("steps");

        const QByteArray high = "high=30\nhysteresis=0.5\n";
        QTest::newRow("high and its hysteresis") << high << "0:30.00>normal 1:30.01>high 2:29.51>high 3:29.50>normal";
        QTest::newRow("low and its hysteresis")
            << QByteArray("low=5\nhysteresis=0.5\n") << "0:5.00>normal 1:4.99>low 2:5.49>low 3:5.50>normal";
        QTest::newRow("below zero") << QByteArray("low=-5\n") << "0:-5.00>normal 1:-5.01>low 2:-5.00>normal";
        QTest::newRow("high_critical and back by its hysteresis")
            << high + "high_critical=35\n"
            << "0:35.00>high 1:35.01>high! 2:34.51>high! 3:34.50>high 4:29.50>normal 5:36>high!";
        QTest::newRow("low_critical and back by its hysteresis")
            << QByteArray("low=5\nlow_critical=0\nhysteresis=0.5\n")
            << "0:0.00>low 1:-0.02>low! 2:0.49>low! 3:0.50>low 4:5.50>normal"; // raw 65535 is 0, never -0.01
        QTest::newRow("a critical level alone") << QByteArray("high_critical=35\n") << "0:35.01>high! 1:35.00>normal";
        QTest::newRow("a value that jitters around the limit does not flap")
            << high << "0:30.01>high 1:29.90>high 2:30.10>high 3:29.60>high 4:30.00>high 5:29.51>high";
        QTest::newRow("the delay")
            << high + "delay_s=60\n" << "0:31>normal 30:31>normal 59:31>normal 60:31>high 61:29.50>normal";
        QTest::newRow("the delay starts again when the condition breaks")
            << high + "delay_s=60\n" << "0:31>normal 30:29>normal 40:31>normal 99:31>normal 100:31>high";
        QTest::newRow("jitter under a delay raises nothing")
            << high + "delay_s=60\n" << "0:30.10>normal 30:29.90>normal 60:30.10>normal 90:29.90>normal 120:30.10>normal";
        QTest::newRow("critical takes the delay too, milder states not")
            << high + "high_critical=35\ndelay_s=10\n"
            << "0:36>normal 10:36>high! 20:32>high 30:36>high 40:36>high! 50:20>normal";
        const QByteArray rise = "rise=2\nrise_window=1h\n";
        QTest::newRow("rise over a window")
            << rise << "0:20.00>normal 600:21.99>normal 1200:22.00>rising 1800:21.99>normal 5000:22.10>normal";
        QTest::newRow("rise and its hysteresis")
            << rise + "hysteresis=0.5\n" << "0:20>normal 60:22>rising 120:21.50>rising 180:21.49>normal";
        QTest::newRow("a fall is no rise") << rise << "0:25>normal 600:20>normal 1200:21.99>normal";
        QTest::newRow("a level passed hides the rise") << rise + "high=21\n" << "0:20>normal 60:22>high 120:20.5>normal";
        QTest::newRow("85.00 after 未接线 is suspect until it stays")
            << high << "0:25>normal 10:unwired>fault 20:85.00>suspect 30:85.00>suspect 40:85.00>high 50:85>high";
        QTest::newRow("85.00 after 未识别 is suspect")
            << high << "0:unrecognised>fault 10:85.00>suspect 20:25>normal";
        QTest::newRow("85.00 in the first reading is suspect") << high << "0:85.00>suspect 10:25>normal";
        QTest::newRow("a real 85.00 stays a value") << high << "0:84.00>high 10:85.00>high 20:85.00>high";
        QTest::newRow("fault words") << high << "0:25>normal 10:unwired>fault 20:unrecognised>fault 30:25>normal";
        QTest::newRow("silence") << high << "0:25>normal 10:->silent 20:->silent 30:25>normal";
        QTest::newRow("silence keeps the value's state") << high << "0:31>high 10:->silent 20:30.60>high";
        QTest::newRow("a refused answer never raises a value alarm")
            << high + "delay_s=60\n" << "0:31>normal 30:->silent 61:31>normal 90:->silent 121:31>normal 181:31>high";
        QTest::newRow("no limits: only faults and silence") << QByteArray() << "0:300>normal 1:unwired>fault 2:->silent";
    }
    void readingsToStates()
    {
        QFETCH(QByteArray, limits);
        QFETCH(QString, steps);
        Judge judge(Read(limits));
        State shown = State::Normal;
        Severity severity = Severity::None;
        for (const QString& token : steps.split(' ')) {
            const Step step = Parse(token);
            const auto event = judge.take(Sensor, step.raw, step.ms);
            const Status* status = judge.status(Sensor);
            QVERIFY(status);
            QVERIFY2(status->state == step.state && status->severity == step.severity,
                     qPrintable(token + " gave " + StateName(status->state)
                                + (status->severity == Severity::Critical ? "!" : "")));
            const bool changed = step.state != shown || step.severity != severity;
            QVERIFY2(bool(event) == changed, qPrintable(token));
            if (event) {
                QCOMPARE(event->from, shown);
                QCOMPARE(event->to, step.state);
                QCOMPARE(event->timeMs, step.ms);
                QCOMPARE(status->sinceMs, step.ms);
            }
            shown = step.state;
            severity = step.severity;
        }
    }

    void statusCarriesTheValueAndTheLevel()
    {
        Judge judge(Read("high=30\nhigh_critical=35\nrise=2\nrise_window=1h\n"));
        QVERIFY(!judge.status(Sensor));
        judge.take(Sensor, Raw(36.2), 1000);
        QCOMPARE(judge.status(Sensor)->value, std::optional(36.2));
        QCOMPARE(judge.status(Sensor)->limit, std::optional(35.0));
        judge.take(Sensor, Raw(31), 2000);
        QCOMPARE(judge.status(Sensor)->limit, std::optional(30.0));

        const SensorKey other{12, 3, 6};
        judge.take(other, Raw(20), 0);
        const auto rising = judge.take(other, Raw(23), 60'000);
        QVERIFY(rising);
        QCOMPARE(rising->limit, std::optional(2.0));
        judge.take({12, 1, 1}, std::nullopt, 0);
        QCOMPARE(judge.status({12, 1, 1})->value, std::nullopt);
        judge.take({1, 1, 1}, Raw(20), 0);

        const auto active = judge.active();
        QCOMPARE(active.size(), std::size_t(3));
        QCOMPARE(active[0].first, (SensorKey{12, 1, 1}));
        QCOMPARE(active[1].first, Sensor);
        QCOMPARE(active[2].first, other);
    }

    // A week at one reading every ten seconds keeps no more than an hour does.
    void riseHistoryIsBounded()
    {
        Judge judge(Read("rise=2\nrise_window=7d\n"));
        judge.take(Sensor, Raw(20), 0);
        const qsizetype afterOne = judge.saveHistory().size();
        for (qint64 s = 10; s <= 7 * 86400; s += 10)
            judge.take(Sensor, Raw(20 + (s % 97) / 100.0), s * 1000);
        QCOMPARE(judge.saveHistory().size(), afterOne);
        QVERIFY(afterOne < 400);
    }

    void historySurvivesARestart()
    {
        const Limits limits = Read("rise=2\nrise_window=7d\n");
        Judge before(limits);
        before.take(Sensor, Raw(18), 0);
        before.take(Sensor, Raw(19), 86'400'000);

        Judge after(limits);
        QVERIFY(after.loadHistory(before.saveHistory()));
        QVERIFY(!after.status(Sensor)); // history is no reading
        QCOMPARE(after.take(Sensor, Raw(20.5), 2 * 86'400'000)->to, State::Rising);

        // Another window makes buckets of another width: forgotten, not misread.
        Judge otherWindow(Read("rise=2\nrise_window=1d\n"));
        QVERIFY(otherWindow.loadHistory(before.saveHistory()));
        QVERIFY(!otherWindow.take(Sensor, Raw(20.5), 2 * 86'400'000));
    }

    void damagedHistoryKeepsNothing_data()
    {
        QTest::addColumn<int>("damage"); // 0 empty, 1 cut, 2 a byte changed, 3 one byte more, 4 junk
        QTest::newRow("empty") << 0;
        QTest::newRow("cut short") << 1;
        QTest::newRow("a byte changed") << 2;
        QTest::newRow("a byte more") << 3;
        QTest::newRow("junk") << 4;
    }
    void damagedHistoryKeepsNothing()
    {
        QFETCH(int, damage);
        const Limits limits = Read("rise=2\nrise_window=7d\n");
        Judge before(limits);
        before.take(Sensor, Raw(18), 0);
        QByteArray data = before.saveHistory();
        switch (damage) {
        case 0: data.clear(); break;
        case 1: data.chop(7); break;
        case 2: data[data.size() / 2] = char(data[data.size() / 2] ^ 0x10); break;
        case 3: data.append('\0'); break;
        case 4: data = QByteArray(data.size(), 'x'); break;
        }
        Judge after(limits);
        QVERIFY(!after.loadHistory(data));
        QVERIFY(!after.take(Sensor, Raw(20.5), 86'400'000));
    }

    void stateNames()
    {
        for (const State s : {State::Normal, State::High, State::Low, State::Rising, State::Fault, State::Suspect,
                              State::Silent})
            QCOMPARE(StateFromName(StateName(s)), std::optional(s));
        QCOMPARE(StateFromName("hot"), std::nullopt);
    }

    void eventLine()
    {
        core::DelimitedWriter writer;
        WriteEventHeader(writer);
        const qint64 ms = QDateTime(QDate(2026, 5, 1), QTime(8, 30)).toMSecsSinceEpoch();
        WriteEvent(writer, {ms, Sensor, State::Normal, State::High, Severity::Critical, 36.2, 35.0});
        WriteEvent(writer, {ms, Sensor, State::High, State::Silent, Severity::Warning, std::nullopt, std::nullopt});
        const QList<QByteArray> lines = writer.data().split('\n');
        QCOMPARE(lines[0], QByteArray("\"time\",\"address\",\"channel\",\"position\",\"from\",\"to\",\"value\",\"limit\"\r"));
        QVERIFY2(lines[1].startsWith("\"2026-05-01T08:30:00.000"), lines[1]);
        QVERIFY2(lines[1].endsWith("\",12,3,5,\"normal\",\"high\",36.20,35.00\r"), lines[1]);
        QVERIFY2(lines[2].endsWith("\",12,3,5,\"high\",\"silent\",,\r"), lines[2]);
    }
};

QTEST_GUILESS_MAIN(TestJudge)
#include "tst_judge.moc"
