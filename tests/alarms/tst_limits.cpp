// limits.ini: a good file read into its sections and merged per sensor, written back unchanged, and
// files with mistakes refused with the line of each mistake.

#include "alarms/Limits.h"
#include "core/Language.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace alarms;

namespace {

QString Write(const QTemporaryDir& dir, const QByteArray& text)
{
    return WriteTestFile(dir, "limits.ini", text);
}

// Lines numbered for the error cases below.
const QByteArray Good = "; grain store\n"                  // 1
                        "[defaults]\n"                     // 2
                        "high = 30\n"                      // 3
                        "high_critical = 35\n"             // 4
                        "rise = 2.0\n"                     // 5
                        "rise_window = 7d\n"               // 6
                        "hysteresis = 0.5\n"               // 7
                        "delay_s = 60\n"                   // 8
                        "[address.12]\n"                   // 9
                        "low = -5\n"                       // 10
                        "[address.12.channel.3]\n"         // 11
                        "high = 25\n"                      // 12
                        "rise_window = 90m\n"              // 13
                        "[address.12.channel.3.position.5]\n" // 14
                        "high_critical = 28.5\n"           // 15
                        "delay_s = 0\n";                   // 16

} // namespace

class TestLimits : public QObject {
    Q_OBJECT
    const std::unique_ptr<QTranslator> m_english = core::LoadCompanionTranslator();

private slots:
    // The texts checked are the companion's, in English.
    void initTestCase() { QVERIFY(QCoreApplication::installTranslator(m_english.get())); }
    void mergesSectionsKeyByKey_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("highCritical");
        QTest::addColumn<bool>("hasLow");
        QTest::addColumn<qint64>("windowS");
        QTest::addColumn<qint64>("delayS");
        QTest::newRow("defaults only") << 7 << 3 << 5 << 30.0 << 35.0 << false << qint64(7 * 86400) << qint64(60);
        QTest::newRow("address") << 12 << 1 << 1 << 30.0 << 35.0 << true << qint64(7 * 86400) << qint64(60);
        QTest::newRow("channel") << 12 << 3 << 1 << 25.0 << 35.0 << true << qint64(5400) << qint64(60);
        QTest::newRow("position") << 12 << 3 << 5 << 25.0 << 28.5 << true << qint64(5400) << qint64(0);
    }
    void mergesSectionsKeyByKey()
    {
        QFETCH(int, address);
        QFETCH(int, channel);
        QFETCH(int, position);
        QFETCH(double, high);
        QFETCH(double, highCritical);
        QFETCH(bool, hasLow);
        QFETCH(qint64, windowS);
        QFETCH(qint64, delayS);
        QTemporaryDir dir;
        const LimitsReading r = ReadLimits(Write(dir, Good));
        QVERIFY2(r.limits, qPrintable(r.errors.join('\n')));
        QCOMPARE(r.limits->sections.size(), std::size_t(4));

        const LimitSet set = r.limits->forSensor({address, channel, position});
        QCOMPARE(set.high, std::optional(high));
        QCOMPARE(set.highCritical, std::optional(highCritical));
        QCOMPARE(set.low, hasLow ? std::optional(-5.0) : std::nullopt);
        QCOMPARE(set.rise, std::optional(2.0));
        QCOMPARE(set.riseWindowS, windowS);
        QCOMPARE(set.hysteresis, 0.5);
        QCOMPARE(set.delayS, delayS);
    }

    void refusesMistakes_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QStringList>("errors"); // parts of the messages, in order

        QTest::newRow("low above high in one section")
            << QByteArray("low = -5\n") << QByteArray("low = 31\n")
            << QStringList{"line 10: low 31 is not below high 30 (from [defaults])",
                           "line 12: low 31 (from [address.12]) is not below high 25"};
        QTest::newRow("low above a narrower high")
            << QByteArray("low = -5\n") << QByteArray("low = 26\n")
            << QStringList{"line 12: low 26 (from [address.12]) is not below high 25"};
        QTest::newRow("critical inside its warning level")
            << QByteArray("high_critical = 28.5\n") << QByteArray("high_critical = 24\n")
            << QStringList{"line 15: high 25 (from [address.12.channel.3]) is above high_critical 24"};
        QTest::newRow("negative hysteresis")
            << QByteArray("hysteresis = 0.5") << QByteArray("hysteresis = -0.5")
            << QStringList{"line 7: hysteresis needs 0 or more"};
        QTest::newRow("negative delay")
            << QByteArray("delay_s = 0") << QByteArray("delay_s = -1")
            << QStringList{"line 16: delay_s needs a whole number from 0 to 86400, not '-1'"};
        QTest::newRow("rise window of zero")
            << QByteArray("rise_window = 90m") << QByteArray("rise_window = 0m")
            << QStringList{"line 13: rise_window needs a time above zero"};
        QTest::newRow("rise window of no unit we know")
            << QByteArray("rise_window = 7d") << QByteArray("rise_window = 1w")
            << QStringList{"line 6: rise_window needs a time above zero"};
        QTest::newRow("rise without a window")
            << QByteArray("rise_window = 7d\n") << QByteArray("\n")
            << QStringList{"line 5: rise needs a rise_window"};
        QTest::newRow("a fall is no rise")
            << QByteArray("rise = 2.0") << QByteArray("rise = -2.0")
            << QStringList{"line 5: rise needs the °C of an increase, above 0, not -2"};
        QTest::newRow("numbers that are not numbers")
            << QByteArray("high = 30\nhigh_critical = 35\n") << QByteArray("high = thirty\nhigh_critical = nan\n")
            << QStringList{"line 3: high needs a number such as 30 or -2.5, not 'thirty'",
                           "line 4: high_critical needs a number such as 30 or -2.5, not 'nan'"};
        QTest::newRow("a decimal comma")
            << QByteArray("hysteresis = 0.5") << QByteArray("hysteresis = 0,5")
            << QStringList{"line 7: hysteresis needs a number such as 30 or -2.5, not '0,5'"};
        QTest::newRow("unknown key and section")
            << QByteArray("low = -5\n") << QByteArray("lo = -5\n[channel.3]\n")
            << QStringList{"line 10: [address.12] has no key lo", "line 11: unknown section [channel.3]"};
        QTest::newRow("position out of range")
            << QByteArray("[address.12.channel.3.position.5]") << QByteArray("[address.12.channel.3.position.161]")
            << QStringList{"line 14: unknown section [address.12.channel.3.position.161]; sections are [defaults]"};
        QTest::newRow("the same scope spelled twice")
            << QByteArray("delay_s = 0\n") << QByteArray("delay_s = 0\n[address.012]\n")
            << QStringList{"line 17: [address.012] is [address.12] again (line 9)"};
        QTest::newRow("garbage line")
            << QByteArray("low = -5\n") << QByteArray("low -5\n")
            << QStringList{"line 10: 'low -5' is neither a [section] nor a key=value line"};
    }
    void refusesMistakes()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QStringList, errors);
        QTemporaryDir dir;
        QByteArray text = Good;
        QVERIFY(text.contains(from));
        text.replace(from, to);
        const QString path = Write(dir, text);

        const LimitsReading r = ReadLimits(path);
        QCOMPARE(bool(r.limits), errors.isEmpty());
        QVERIFY2(r.errors.size() == errors.size(), qPrintable(r.errors.join('\n')));
        for (qsizetype i = 0; i < errors.size(); ++i) {
            QVERIFY2(r.errors[i].startsWith(path + ": "), qPrintable(r.errors[i]));
            QVERIFY2(r.errors[i].contains(errors[i]), qPrintable(r.errors.join('\n')));
        }
    }

    void writesWhatItReads()
    {
        QTemporaryDir dir;
        const LimitsReading first = ReadLimits(Write(dir, Good));
        QVERIFY(first.limits);
        const QString copy = dir.filePath("copy.ini");
        QString error;
        QVERIFY2(WriteLimits(copy, *first.limits, &error), qPrintable(error));
        const LimitsReading second = ReadLimits(copy);
        QVERIFY2(second.limits, qPrintable(second.errors.join('\n')));
        QVERIFY(second.limits->sections == first.limits->sections);
        QFile written(copy);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readLine().startsWith("[defaults]"));
    }

    // The package's sample, as a technician starts from it.
    void sampleHasNoMistakes()
    {
        const LimitsReading r = ReadLimits(QStringLiteral(SOURCE_DIR "/dist/limits.ini"));
        QVERIFY2(r.limits, qPrintable(r.errors.join('\n')));
        QCOMPARE(r.limits->forSensor({3, 4, 12}).high, std::optional(20.0));
        QCOMPARE(r.limits->forSensor({3, 4, 12}).riseWindowS, qint64(7 * 86400));
    }

    void missingFile()
    {
        const LimitsReading r = ReadLimits("/nonexistent/limits.ini");
        QVERIFY(!r.limits);
        QCOMPARE(r.errors.size(), 1);
        QVERIFY(r.errors[0].startsWith("/nonexistent/limits.ini: cannot read"));
    }
};

QTEST_GUILESS_MAIN(TestLimits)
#include "tst_limits.moc"
