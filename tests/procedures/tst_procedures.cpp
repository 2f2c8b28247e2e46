// The procedures on the module as tables: answers in, requests and results out, with no line.

#include "procedures/ChannelComparison.h"
#include "procedures/SensorReplacement.h"
#include "procedures/WriteList.h"
#include "serial/Frame.h"

#include <QtTest>

using namespace procedures;
using Outcome = ReplaceSensor::Outcome;

namespace {

const serial::SerialNumber A{0x28, 0x1C, 0x7A, 0x5B, 0x06, 0x00, 0x00, 0x75};
const serial::SerialNumber B{0x28, 0x5C, 0xEC, 0x1E, 0x0F, 0x16, 0x03, 0x9A};
const serial::SerialNumber Blank{};
const serial::SerialNumber NotASensor{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

serial::Exchange Answer(serial::Bytes body)
{
    serial::Bytes frame{1, serial::SerialTableFunction, 0};
    frame.insert(frame.end(), body.begin(), body.end());
    serial::AppendCrc(frame);
    return {serial::ExchangeResult::Answered, frame, 1, {}};
}

serial::Exchange List(std::initializer_list<serial::SerialNumber> serials)
{
    serial::Bytes body;
    for (const auto& s : serials)
        body.insert(body.end(), s.begin(), s.end());
    return Answer(body);
}

serial::Exchange Echo(const serial::SerialNumber& serial, std::uint8_t position)
{
    serial::Bytes body(serial.begin(), serial.end());
    body.push_back(position);
    return Answer(body);
}

const serial::Exchange Silence{serial::ExchangeResult::NoAnswer, {}, 3, QStringLiteral("no answer within 1000 ms")};

// Feeds the answers in turn; the names of the requests that went out.
QStringList Run(Procedure& procedure, const QList<serial::Exchange>& answers)
{
    QStringList asked;
    for (const serial::Exchange& answer : answers) {
        const auto step = procedure.next();
        if (!step)
            break;
        asked << step->what;
        procedure.take(answer);
    }
    return asked;
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class TestProcedures : public QObject {
    Q_OBJECT
private slots:
    void replacement_data()
    {
        QTest::addColumn<std::optional<bool>>("decision");
        QTest::addColumn<QList<serial::Exchange>>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<Outcome>("outcome");
        const QStringList upToDecision{"channel 1", "read-in"};
        QTest::newRow("replaced") << std::optional(true)
                                  << QList{List({A, Blank}), Echo(B, 0), Echo(B, 2), List({A, B})}
                                  << (upToDecision + QStringList{"write at position 2", "read-back"}) << Outcome::Replaced;
        QTest::newRow("no sensor read in") << std::optional<bool>() << QList{List({A, Blank}), Echo(NotASensor, 0)}
                                           << upToDecision << Outcome::NoSensor;
        QTest::newRow("write not confirmed") << std::optional(true)
                                             << QList{List({A, Blank}), Echo(B, 0), Echo(NotASensor, 2)}
                                             << (upToDecision + QStringList{"write at position 2"}) << Outcome::NotStored;
        QTest::newRow("reads back otherwise") << std::optional(true)
                                              << QList{List({A, Blank}), Echo(B, 0), Echo(B, 2), List({A, Blank})}
                                              << (upToDecision + QStringList{"write at position 2", "read-back"})
                                              << Outcome::ReadBackDiffers;
        QTest::newRow("cancelled, nothing taken in") << std::optional(false)
                                                     << QList{List({A, Blank}), Echo(B, 0), List({A, Blank})}
                                                     << (upToDecision + QStringList{"read-back"}) << Outcome::Cancelled;
        // The module took the new sensor in while reading it: the entry before (here none) goes back.
        QTest::newRow("cancelled, restored") << std::optional(false)
                                             << QList{List({A, Blank}), Echo(B, 0), List({A, B}), Echo(Blank, 2), List({A, Blank})}
                                             << (upToDecision + QStringList{"read-back", "write at position 2", "read-back"})
                                             << Outcome::Restored;
        QTest::newRow("cancelled, not restored") << std::optional(false)
                                                 << QList{List({A, Blank}), Echo(B, 0), List({A, B}), Silence, Silence}
                                                 << (upToDecision + QStringList{"read-back", "write at position 2", "read-back"})
                                                 << Outcome::NotRestored;
        QTest::newRow("silent module") << std::optional<bool>() << QList{Silence} << QStringList{"channel 1"} << Outcome::Failed;
    }

    void replacement()
    {
        QFETCH(std::optional<bool>, decision);
        QFETCH(QList<serial::Exchange>, answers);
        QFETCH(QStringList, asked);
        QFETCH(Outcome, outcome);
        ReplaceSensor replacing(1, 1, 2, 2);
        QList<StoredList> kept;
        replacing.keepListsWith([&](const StoredList& list) { kept << list; });
        const QStringList upTo = Run(replacing, answers);
        QStringList all = upTo;
        if (decision) {
            QCOMPARE(replacing.outcome(), Outcome::AwaitingDecision);
            QCOMPARE(replacing.old(), QString()); // position 2 held no sensor
            QCOMPARE(replacing.fresh(), SerialText(B));
            replacing.decide(*decision);
            all += Run(replacing, answers.mid(upTo.size()));
        }
        QCOMPARE(all, asked);
        QCOMPARE(replacing.outcome(), outcome);
        QVERIFY(!replacing.next());
        // Every list read is handed on to be kept, the first one among them.
        if (outcome != Outcome::Failed) {
            QVERIFY(!kept.isEmpty());
            QCOMPARE(kept.front().serials, (QStringList{SerialText(A), SerialText(Blank)}));
        }
    }

    // The restore writes the very bytes that were stored, whatever they were.
    void restoreWritesTheEntryBefore()
    {
        ReplaceSensor replacing(1, 1, 1, 1);
        Run(replacing, {List({NotASensor}), Echo(B, 0)});
        replacing.decide(false);
        Run(replacing, {List({B})});
        const auto restore = replacing.next();
        QVERIFY(restore);
        QCOMPARE(restore->request.frame, serial::WriteSerialRequest(1, 1, 1, NotASensor).frame);
    }

    void writeList_data()
    {
        QTest::addColumn<bool>("verify");
        QTest::addColumn<QList<serial::Exchange>>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QList<int>>("outcomes"); // Written, by position
        QTest::addColumn<QList<int>>("differ");
        const int ok = int(Written::Confirmed);
        QTest::newRow("verified") << true << QList{Echo(A, 1), Echo(B, 2), List({A, B})}
                                  << QStringList{"position 1", "position 2", "read-back"} << QList{ok, ok} << QList<int>{};
        QTest::newRow("reads back otherwise") << true << QList{Echo(A, 1), Echo(B, 2), List({A, A})}
                                              << QStringList{"position 1", "position 2", "read-back"} << QList{ok, ok}
                                              << QList{2};
        QTest::newRow("echo differs, no verification") << false << QList{Echo(A, 1), Echo(A, 2)}
                                                       << QStringList{"position 1", "position 2"}
                                                       << QList{ok, int(Written::EchoDiffers)} << QList<int>{};
        QTest::newRow("silence ends it, no read-back") << true << QList{Echo(NotASensor, 1), Silence}
                                                       << QStringList{"position 1", "position 2"}
                                                       << QList{int(Written::Failed), int(Written::NotSent)} << QList<int>{};
    }

    void writeList()
    {
        QFETCH(bool, verify);
        QFETCH(QList<serial::Exchange>, answers);
        QFETCH(QStringList, asked);
        QFETCH(QList<int>, outcomes);
        QFETCH(QList<int>, differ);
        WriteList writing(1, 3, {A, B}, verify);
        QCOMPARE(Run(writing, answers), asked);
        QVERIFY(!writing.next());
        QList<int> got;
        for (const PositionWritten& w : writing.written())
            got << int(w.outcome);
        QCOMPARE(got, outcomes);
        const std::vector<int> found = writing.readBackDiffers();
        QCOMPARE(QList<int>(found.begin(), found.end()), differ);
    }

    void comparison()
    {
        CompareChannel comparing(1, 1, 2, {});
        serial::Bytes values{1, 3, 4, 0x09, 0xC4, 0xB4, 0x92}; // 25.00, not recognised
        serial::AppendCrc(values);
        QCOMPARE(Run(comparing, {List({A, B}), {serial::ExchangeResult::Answered, values, 1, {}}}),
                 (QStringList{"channel 1", "values of channel 1"}));
        QVERIFY(comparing.result());
        QCOMPARE(comparing.result()->at(0).state, sensors::PositionState::Ok);
        QCOMPARE(comparing.result()->at(1).state, sensors::PositionState::Missing);

        CompareChannel silent(1, 1, 2, {});
        QCOMPARE(Run(silent, {Silence, Silence}), QStringList{"channel 1"});
        QVERIFY(!silent.result());
    }
};

QTEST_GUILESS_MAIN(TestProcedures)
#include "tst_procedures.moc"
