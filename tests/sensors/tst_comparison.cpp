// Expected, stored and found lists side by side: the state of every position.

#include "sensors/Comparison.h"
#include "sensors/ComparisonTable.h"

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

// "+" for a position that reads a value, "-" for one that reads a fault word.
std::vector<bool> Reads(const QString& signs)
{
    std::vector<bool> reads;
    for (const QChar sign : signs)
        reads.push_back(sign == QLatin1Char('+'));
    return reads;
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
        QTest::addColumn<QString>("reads"); // empty: not known
        QTest::addColumn<QString>("states");

        QTest::newRow("all in place") << "a b c" << "a b c" << "a b c" << "" << "ok ok ok";
        QTest::newRow("no expected list") << "" << "a b c" << "a b c" << "" << "ok ok ok";
        QTest::newRow("empty positions") << "" << "a - -" << "a - -" << "" << "ok ok ok";
        QTest::newRow("stored, not found") << "" << "a b c" << "a - c" << "" << "ok missing ok";
        QTest::newRow("expected, neither stored nor found") << "a b c" << "a - c" << "a - c" << "" << "ok missing ok";
        QTest::newRow("found, not stored") << "" << "a - c" << "a d c" << "" << "ok new ok";
        QTest::newRow("stored, not expected: a replacement") << "a b c" << "a d c" << "a d c" << "" << "ok new ok";
        QTest::newRow("found at another position") << "" << "a b -" << "a - b" << "" << "ok moved moved";
        QTest::newRow("two sensors swapped against the file") << "a b c" << "a c b" << "a c b" << "" << "ok moved moved";
        QTest::newRow("expected here, stored one further") << "a b -" << "a - b" << "a - b" << "" << "ok moved moved";
        QTest::newRow("one sensor stored twice") << "" << "a b a" << "a b a" << "" << "duplicate ok duplicate";
        QTest::newRow("twice in the file") << "a a c" << "a b c" << "a b c" << "" << "duplicate duplicate ok";
        QTest::newRow("a duplicate that is also missing") << "" << "a b b" << "a - -" << "" << "ok duplicate duplicate";
        QTest::newRow("lists of other lengths") << "a b c d" << "a b" << "a b" << "" << "ok ok missing missing";
        QTest::newRow("all-zero entries are empty")
            << "" << "a 00" << "a -" << "" << "ok ok";
    }
    void states()
    {
        QFETCH(QString, expected);
        QFETCH(QString, stored);
        QFETCH(QString, found);
        QFETCH(QString, reads);
        QFETCH(QString, states);
        QStringList storedList = Serials(stored);
        if (storedList.size() == 2 && stored.endsWith("00"))
            storedList[1] = QStringLiteral("00 00 00 00 00 00 00 00");
        const auto rows = sensors::CompareChannel(Serials(expected), storedList, Serials(found), Reads(reads));
        QCOMPARE(States(rows), states);
        const int notOk = int(states.count(QRegularExpression("missing|new|moved|duplicate|reads, not stored")));
        QCOMPARE(sensors::DifferenceCount(rows), notOk);
        QCOMPARE(sensors::AllOk(rows), notOk == 0);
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
        QCOMPARE(sensors::ReadingPositions(raw), Reads("+--+"));
    }

    // The new state in the window's table and in the CSV the window exports and the companion prints.
    void readsNotStoredInTheTable()
    {
        const std::vector<sensors::PositionRow> rows
            = sensors::CompareChannel({}, Serials("a -"), Serials("a -"), Reads("++"));
        sensors::ComparisonTable table;
        table.setComparisons({{3, rows}}, {});
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.index(1, sensors::ComparisonTable::StateColumn).data().toString(), QString("有读数未存储"));
        QCOMPARE(table.index(1, 0).data(sensors::ComparisonTable::StateRole).toInt(), int(PositionState::ReadsNotStored));
        QCOMPARE(table.index(0, 0).data(sensors::ComparisonTable::StateRole).toInt(), int(PositionState::Ok));
        const QList<QByteArray> csv = sensors::ComparisonCsv(table.comparisons()).split('\n');
        QCOMPARE(csv[2], QByteArray("3,2,\"\",\"\",\"\",\"reads, not stored\"\r"));
    }
};

QTEST_GUILESS_MAIN(TestComparison)
#include "tst_comparison.moc"
