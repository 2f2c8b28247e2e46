// Expected, stored and found lists side by side: the state of every position.

#include "sensors/Comparison.h"

#include <QtTest>

using sensors::PositionState;

namespace {

// Short names for sensors; "-" is an empty position.
QStringList Serials(const QString& letters)
{
    QStringList list;
    for (const QString& letter : letters.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        list << (letter == QLatin1String("-") ? QString() : QStringLiteral("28 %1 00 00 00 00 00 01").arg(letter.toUpper() + letter.toUpper()));
    return list;
}

QString States(const std::vector<sensors::PositionRow>& rows)
{
    QStringList names;
    for (const auto& row : rows)
        names << sensors::StateName(row.state);
    return names.join(QLatin1Char(' '));
}

} // namespace

class TestComparison : public QObject {
    Q_OBJECT
private slots:
    void states_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("states");

        QTest::newRow("all in place") << "a b c" << "a b c" << "a b c" << "ok ok ok";
        QTest::newRow("no expected list") << "" << "a b c" << "a b c" << "ok ok ok";
        QTest::newRow("empty positions") << "" << "a - -" << "a - -" << "ok ok ok";
        QTest::newRow("stored, not found") << "" << "a b c" << "a - c" << "ok missing ok";
        QTest::newRow("expected, neither stored nor found") << "a b c" << "a - c" << "a - c" << "ok missing ok";
        QTest::newRow("found, not stored") << "" << "a - c" << "a d c" << "ok new ok";
        QTest::newRow("stored, not expected: a replacement") << "a b c" << "a d c" << "a d c" << "ok new ok";
        QTest::newRow("found at another position") << "" << "a b -" << "a - b" << "ok moved moved";
        QTest::newRow("two sensors swapped against the file") << "a b c" << "a c b" << "a c b" << "ok moved moved";
        QTest::newRow("expected here, stored one further") << "a b -" << "a - b" << "a - b" << "ok moved moved";
        QTest::newRow("one sensor stored twice") << "" << "a b a" << "a b a" << "duplicate ok duplicate";
        QTest::newRow("twice in the file") << "a a c" << "a b c" << "a b c" << "duplicate duplicate ok";
        QTest::newRow("a duplicate that is also missing") << "" << "a b b" << "a - -" << "ok duplicate duplicate";
        QTest::newRow("lists of other lengths") << "a b c d" << "a b" << "a b" << "ok ok missing missing";
        QTest::newRow("all-zero entries are empty")
            << "" << "a 00" << "a -" << "ok ok";
    }
    void states()
    {
        QFETCH(QString, expected);
        QFETCH(QString, stored);
        QFETCH(QString, found);
        QFETCH(QString, states);
        QStringList storedList = Serials(stored);
        if (storedList.size() == 2 && stored.endsWith("00"))
            storedList[1] = QStringLiteral("00 00 00 00 00 00 00 00");
        const auto rows = sensors::CompareChannel(Serials(expected), storedList, Serials(found));
        QCOMPARE(States(rows), states);
        QCOMPARE(sensors::AllOk(rows), !states.contains(QRegularExpression("missing|new|moved|duplicate")));
        for (std::size_t k = 0; k < rows.size(); ++k)
            QCOMPARE(rows[k].position, int(k) + 1);
    }

    // A row carries the three entries, blanks as empty texts.
    void rowsCarryTheEntries()
    {
        const auto rows = sensors::CompareChannel(Serials("a b"), {Serials("a").front(), "00 00 00 00 00 00 00 00"},
                                                  Serials("a"));
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows[1].expected, Serials("b").front());
        QVERIFY(rows[1].stored.isEmpty());
        QVERIFY(rows[1].found.isEmpty());
        QCOMPARE(rows[1].state, PositionState::Missing);
    }

    // A stored sensor counts as found where the module measures a value, not a fault word.
    void foundByMeasurement()
    {
        const std::uint16_t raw[] = {2050, 0xB492, 0xBAD2, 0xFFFF};
        const QStringList found = sensors::FoundByMeasurement(Serials("a b c d e"), raw);
        QCOMPARE(found, (QStringList{Serials("a")[0], {}, {}, Serials("d")[0], {}}));
    }
};

QTEST_GUILESS_MAIN(TestComparison)
#include "tst_comparison.moc"
