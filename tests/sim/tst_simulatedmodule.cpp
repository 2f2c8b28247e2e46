// The simulated module's answers, byte for byte, its silence, its receiver's resynchronisation,
// its fault modes and the timing it gives each answer byte.

#include "serial/Frame.h"
#include "serial/Protocol.h"
#include "sim/SimulatedModule.h"

#include <QtTest>

using sim::Micros;

namespace {

serial::Bytes Hex(const char* text)
{
    const QByteArray bytes = QByteArray::fromHex(text);
    return {bytes.begin(), bytes.end()};
}

QByteArray Text(const serial::Bytes& bytes)
{
    return QByteArray::fromStdString(serial::CommandText(bytes)).trimmed();
}

// Channel 1: one sensor 28 1C 7A 5B 06 00 00 75 (stored at position 1); channel 2: nothing attached;
// channel 3: two generated sensors; channel 4: four values of every kind.
const char* const kFixture = R"(
address 1
sensor 1 28 1C 7A 5B 06 00 00 75
channel 3 sensors 2
value 4 1 25.00
value 4 2 -2.00
value 4 3 not-recognised
value 4 4 0xFFFF
)";

sim::SimulatedModule FixtureModule()
{
    std::string error;
    const auto state = sim::ParseState(kFixture, &error);
    if (!state)
        qFatal("fixture: %s", error.c_str());
    return sim::SimulatedModule(*state);
}

const char* const kReadRequest = "01 03 04 01 00 02 94 FB"; // channel 4, positions 1-2
const char* const kReadAnswer = "01 03 04 09 C4 FF 38 F8 70";

} // namespace

class TestSimulatedModule : public QObject {
    Q_OBJECT

private slots:
    void answersEachRequest_data();
    void answersEachRequest();
    void requestsChangeTheState();
    void broadcastIsCarriedOutSilently();
    void ignoresOtherAddressesAndBadChecksums_data();
    void ignoresOtherAddressesAndBadChecksums();
    void resynchronisesAfterNoise_data();
    void resynchronisesAfterNoise();
    void silenceDropsAnUnfinishedRequest();
    void faultsChangeTheAnswer_data();
    void faultsChangeTheAnswer();
    void faultsAreOneShotUnlessPersistent();
    void faultParsing_data();
    void faultParsing();
    void pacesAnswersAtTheLineSpeed_data();
    void pacesAnswersAtTheLineSpeed();
    void answersNeverOverlap();
    void requestsWhileAnsweringAreNotHeard();
};

void TestSimulatedModule::answersEachRequest_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");

    auto row = [](const char* name, int address, const char* request, const char* answer) {
        QTest::newRow(name) << address << QByteArray(request) << QByteArray(answer);
    };
    row("measurement", 2, "02 03 04 01 00 02 94 C8", "02 03 04 09 C4 FF 38 CB 70");
    row("measurement fn 4, fault codes", 1, "01 04 04 03 00 02 80 FB", "01 04 04 B4 92 FF FF 7C 29");
    row("measurement via wildcard", 1, "FA 03 04 01 00 01 C1 71", "01 03 02 09 C4 BF 87");
    row("measurement channel 11", 1, "01 03 0B 01 00 01 D7 EE", "01 83 02 C0 F1");
    row("measurement position 0", 1, "01 03 01 00 00 01 85 F6", "01 83 02 C0 F1");
    row("measurement past 160", 1, "01 03 01 A0 00 02 C5 D5", "01 83 02 C0 F1");
    row("measurement count 0", 1, "01 03 01 01 00 00 15 F6", "01 83 03 01 31");
    row("read address", 12, "FA 25 02 00 00 01 99 FE", "0C 25 02 0C 00 9B CD");
    row("change address", 1, "01 06 0B 00 00 02 0A 2F", "02 06 02 02 00 FD E8");
    row("change address to 0", 1, "01 06 0B 00 00 00 8B EE", "01 86 03 02 61");
    row("change address to 250", 1, "01 06 0B 00 00 FA 0B AD", "01 86 03 02 61");
    row("search one channel", 1, "01 06 0C 01 01 01 1B 0A 00", "01 06 01 01 21 89");
    row("search three channels", 1, "01 06 0C 01 01 03 9A CB", "01 06 03 01 00 02 59 8F");
    row("search no channel", 1, "01 06 0C 01 01 00 DA CA", "01 06 00 23 A0");
    row("search past channel 10", 1, "01 06 0C 0A 01 02 2A C9", "01 86 02 C3 A1");
    row("read stored serials", 1, "01 22 02 01 00 14 A9 BA",
        QByteArray("01 22 A0 28 1C 7A 5B 06 00 00 75 ").append(QByteArray("00 ").repeated(152)).append("C8 EB"));
    row("read stored serials channel 11", 1, "01 22 02 0B 00 01 48 77", "01 A2 02 D8 A1");
    row("read in", 1, "01 22 01 01 05 04 AB 62", "01 22 08 28 1C 7A 5B 06 00 00 75 B4 3F");
    row("read in, two sensors", 1, "01 22 01 03 01 04 08 62", "01 22 08 00 00 00 00 00 00 00 00 C5 78");
    row("read in, no sensor", 1, "01 22 01 02 01 04 59 A2", "01 22 08 00 00 00 00 00 00 00 00 C5 78");
    row("write serial", 1, "01 22 0C 01 05 28 1C 7A 5B 06 00 00 75 59 90", "01 22 0C 28 1C 7A 5B 06 00 00 75 05 BE A1");
    row("write position 0", 1, "01 22 0C 01 00 28 1C 7A 5B 06 00 00 75 66 C0",
        "01 22 0C 00 00 00 00 00 00 00 00 00 F9 86");
    row("write position 161", 1, "01 22 0C 01 A1 28 1C 7A 5B 06 00 00 75 93 57",
        "01 22 0C 00 00 00 00 00 00 00 00 A1 38 3E");
}

void TestSimulatedModule::answersEachRequest()
{
    QFETCH(int, address);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    sim::SimulatedModule module = FixtureModule();
    module.state().address = static_cast<std::uint8_t>(address);

    const auto answers = module.receive(Hex(request.constData()), Micros(0));
    QCOMPARE(answers.size(), std::size_t(1));
    QCOMPARE(Text(answers[0].bytes), Text(Hex(answer.constData())));
    QVERIFY(serial::HasValidCrc(answers[0].bytes));
}

void TestSimulatedModule::requestsChangeTheState()
{
    sim::SimulatedModule module = FixtureModule();
    const sim::Channel& channel1 = module.state().channels[0];
    const sim::Channel& channel3 = module.state().channels[2];
    const sim::Rom rom{0x28, 0x1C, 0x7A, 0x5B, 0x06, 0x00, 0x00, 0x75};

    // Search: the table becomes exactly what is attached.
    module.state().channels[2].stored[5] = rom;
    module.receive(Hex("01 06 0C 03 01 01 BA CA 00"), Micros(0));
    QCOMPARE(channel3.stored[0], channel3.attached[0]);
    QCOMPARE(channel3.stored[1], channel3.attached[1]);
    QCOMPARE(channel3.stored[5], sim::Rom{});

    // Read in and write store at the named position.
    module.receive(Hex("01 22 01 01 05 04 AB 62"), Micros(0));
    QCOMPARE(channel1.stored[4], rom);
    module.receive(Hex("01 22 0C 03 07 28 1C 7A 5B 06 00 00 75 E1 3A"), Micros(0));
    QCOMPARE(channel3.stored[6], rom);

    // After an address change only the new address (and the wildcard) is answered.
    module.receive(Hex("01 06 0B 00 00 02 0A 2F"), Micros(0));
    QCOMPARE(module.state().address, std::uint8_t(2));
    QVERIFY(module.receive(Hex(kReadRequest), Micros(0)).empty());
    QCOMPARE(module.receive(Hex("02 03 04 01 00 02 94 C8"), Micros(0)).size(), std::size_t(1));
}

void TestSimulatedModule::broadcastIsCarriedOutSilently()
{
    sim::SimulatedModule module = FixtureModule();
    serial::Bytes change = Hex("00 06 0B 00 00 07");
    serial::AppendCrc(change);
    QVERIFY(module.receive(change, Micros(0)).empty());
    QCOMPARE(module.state().address, std::uint8_t(7));
}

void TestSimulatedModule::ignoresOtherAddressesAndBadChecksums_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("another address") << QByteArray("02 03 04 01 00 02 94 C8");
    QTest::newRow("checksum low byte wrong") << QByteArray("01 03 04 01 00 02 95 FB");
    QTest::newRow("checksum high byte wrong") << QByteArray("01 03 04 01 00 02 94 FA");
    QTest::newRow("unknown function") << QByteArray("01 10 04 01 00 02 11 38");
    QTest::newRow("unknown sub-function") << QByteArray("01 22 05 01 00 02 29 00");
}

void TestSimulatedModule::ignoresOtherAddressesAndBadChecksums()
{
    QFETCH(QByteArray, request);
    sim::SimulatedModule module = FixtureModule();
    QVERIFY(module.receive(Hex(request.constData()), Micros(0)).empty());
    // Whatever was left over must not spoil the next good request.
    const auto answers = module.receive(Hex(kReadRequest), Micros(0));
    QCOMPARE(answers.size(), std::size_t(1));
    QCOMPARE(Text(answers[0].bytes), Text(Hex(kReadAnswer)));
}

void TestSimulatedModule::resynchronisesAfterNoise_data()
{
    QTest::addColumn<QByteArray>("noise");
    QTest::newRow("one stray byte") << QByteArray("FF");
    QTest::newRow("search's trailing zero") << QByteArray("00");
    QTest::newRow("stray bytes") << QByteArray("55 AA 01 00");
    QTest::newRow("a bad-checksum request") << QByteArray("01 03 04 01 00 02 94 FA");
    const serial::Bytes request = Hex(kReadRequest);
    for (std::size_t k = 1; k < request.size(); ++k) {
        const serial::Bytes prefix(request.begin(), request.begin() + static_cast<std::ptrdiff_t>(k));
        QTest::addRow("first %zu bytes of a request", k) << Text(prefix);
    }
}

void TestSimulatedModule::resynchronisesAfterNoise()
{
    QFETCH(QByteArray, noise);
    sim::SimulatedModule module = FixtureModule();
    serial::Bytes line = Hex(noise.constData());
    const serial::Bytes request = Hex(kReadRequest);
    line.insert(line.end(), request.begin(), request.end());

    // All at once, and byte by byte: the framing must not depend on how the bytes were grouped.
    const auto answers = module.receive(line, Micros(0));
    QCOMPARE(answers.size(), std::size_t(1));
    QCOMPARE(Text(answers[0].bytes), Text(Hex(kReadAnswer)));

    module.resetLine();
    std::size_t answered = 0;
    for (std::uint8_t b : line)
        answered += module.receive(std::span(&b, 1), Micros(0)).size();
    QCOMPARE(answered, std::size_t(1));
}

void TestSimulatedModule::silenceDropsAnUnfinishedRequest()
{
    sim::SimulatedModule module = FixtureModule();
    // The start of a write request, then a pause: the fragment must not swallow the next request.
    QVERIFY(module.receive(Hex("01 22 0C 01 05 28 1C"), Micros(0)).empty());
    module.lineSilent();
    const auto answers = module.receive(Hex(kReadRequest), Micros(10'000));
    QCOMPARE(answers.size(), std::size_t(1));
    QCOMPARE(Text(answers[0].bytes), Text(Hex(kReadAnswer)));
}

void TestSimulatedModule::faultsChangeTheAnswer_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("answer"); // empty: none
    QTest::addColumn<int>("firstDueUs");
    QTest::addColumn<int>("lastDueUs");

    // 9600 bit/s: a byte takes 1041.67 us; the answer starts 10 ms after the request.
    QTest::newRow("no answer") << "no-answer" << QByteArray() << 0 << 0;
    QTest::newRow("late") << "late:200" << QByteArray(kReadAnswer) << 211'041 << 219'375;
    QTest::newRow("truncated") << "truncate:4" << QByteArray("01 03 04 09") << 11'041 << 14'166;
    QTest::newRow("truncated to nothing") << "truncate:0" << QByteArray() << 0 << 0;
    QTest::newRow("bad checksum") << "bad-crc" << QByteArray("01 03 04 09 C4 FF 38 F8 8F") << 11'041 << 19'375;
    QTest::newRow("stray bytes") << "stray:2" << QByteArray("FF FF 01 03 04 09 C4 FF 38 F8 70") << 11'041 << 21'458;
    QTest::newRow("exception") << "exception:4" << QByteArray("01 83 04 40 F3") << 11'041 << 15'208;
    QTest::newRow("slow bytes") << "slow:5" << QByteArray(kReadAnswer) << 11'041 << 59'375;
}

void TestSimulatedModule::faultsChangeTheAnswer()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, answer);
    QFETCH(int, firstDueUs);
    QFETCH(int, lastDueUs);
    sim::SimulatedModule module = FixtureModule();
    sim::Fault setting;
    QVERIFY(sim::ParseFault(fault.toStdString(), &setting, nullptr));
    module.setFault(setting);

    const auto answers = module.receive(Hex(kReadRequest), Micros(0));
    if (answer.isEmpty()) {
        QVERIFY(answers.empty());
        return;
    }
    QCOMPARE(answers.size(), std::size_t(1));
    QCOMPARE(Text(answers[0].bytes), Text(Hex(answer.constData())));
    QCOMPARE(answers[0].due.front().count(), firstDueUs);
    QCOMPARE(answers[0].due.back().count(), lastDueUs);
}

void TestSimulatedModule::faultsAreOneShotUnlessPersistent()
{
    sim::SimulatedModule module = FixtureModule();
    const serial::Bytes write = Hex("01 22 0C 01 05 28 1C 7A 5B 06 00 00 75 59 90");

    // A request left unanswered is still carried out; an exception answer carries nothing out.
    module.setFault({sim::FaultKind::NoAnswer, 0, false});
    QVERIFY(module.receive(write, Micros(0)).empty());
    QCOMPARE(module.state().channels[0].stored[4][0], std::uint8_t(0x28));
    QCOMPARE(module.receive(Hex(kReadRequest), Micros(0)).size(), std::size_t(1));

    module.state().channels[0].stored[4] = {};
    module.setFault({sim::FaultKind::Exception, 4, true});
    for (int i = 0; i < 2; ++i) {
        const auto answers = module.receive(write, Micros(0));
        QCOMPARE(answers.size(), std::size_t(1));
        QCOMPARE(answers[0].bytes[1], std::uint8_t(0xA2));
    }
    QCOMPARE(module.state().channels[0].stored[4], sim::Rom{});

    // A locked table answers a write and a read-in as usual and keeps what it held.
    module.setFault({sim::FaultKind::TableLocked, 0, true});
    const auto echoed = module.receive(write, Micros(0));
    QCOMPARE(echoed.size(), std::size_t(1));
    QCOMPARE(echoed[0].bytes[3], std::uint8_t(0x28));
    QCOMPARE(module.receive(Hex("01 22 01 01 06 04 AB 92"), Micros(0)).at(0).bytes[3], std::uint8_t(0x28));
    QCOMPARE(module.state().channels[0].stored[4], sim::Rom{});
    QCOMPARE(module.state().channels[0].stored[5], sim::Rom{});

    // A fault waits for a request the module answers: another address does not spend it.
    module.setFault({sim::FaultKind::BadCrc, 0, false});
    QVERIFY(module.receive(Hex("02 03 04 01 00 02 94 C8"), Micros(0)).empty());
    QVERIFY(!serial::HasValidCrc(module.receive(Hex(kReadRequest), Micros(0)).at(0).bytes));
    QVERIFY(serial::HasValidCrc(module.receive(Hex(kReadRequest), Micros(0)).at(0).bytes));
}

void TestSimulatedModule::faultParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("amount");

    QTest::newRow("no-answer") << "no-answer" << true << int(sim::FaultKind::NoAnswer) << 0;
    QTest::newRow("late") << "late:250" << true << int(sim::FaultKind::Late) << 250;
    QTest::newRow("truncate") << "truncate:3" << true << int(sim::FaultKind::Truncated) << 3;
    QTest::newRow("bad-crc") << "bad-crc" << true << int(sim::FaultKind::BadCrc) << 0;
    QTest::newRow("stray") << "stray:2" << true << int(sim::FaultKind::StrayBytes) << 2;
    QTest::newRow("exception") << "exception:4" << true << int(sim::FaultKind::Exception) << 4;
    QTest::newRow("slow") << "slow:20" << true << int(sim::FaultKind::SlowBytes) << 20;
    QTest::newRow("table-locked") << "table-locked" << true << int(sim::FaultKind::TableLocked) << 0;
    QTest::newRow("unknown") << "garble" << false << 0 << 0;
    QTest::newRow("missing number") << "late" << false << 0 << 0;
    QTest::newRow("empty number") << "late:" << false << 0 << 0;
    QTest::newRow("negative") << "slow:-1" << false << 0 << 0;
    QTest::newRow("not a number") << "stray:x" << false << 0 << 0;
    QTest::newRow("exception code too big") << "exception:256" << false << 0 << 0;
    QTest::newRow("number where none belongs") << "bad-crc:1" << false << 0 << 0;
}

void TestSimulatedModule::faultParsing()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    QFETCH(int, amount);
    sim::Fault fault;
    std::string error;
    QCOMPARE(sim::ParseFault(text.toStdString(), &fault, &error), valid);
    if (!valid) {
        QVERIFY(!error.empty());
        return;
    }
    QCOMPARE(int(fault.kind), kind);
    QCOMPARE(fault.amount, amount);
}

void TestSimulatedModule::pacesAnswersAtTheLineSpeed_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("turnaroundMs");
    QTest::addColumn<int>("firstDueUs");
    QTest::addColumn<int>("lastDueUs"); // 9 bytes
    QTest::addColumn<int>("silenceUs");

    QTest::newRow("4800") << 4800 << 10 << 12'083 << 28'750 << 7'291;
    QTest::newRow("9600") << 9600 << 10 << 11'041 << 19'375 << 3'645;
    QTest::newRow("14400") << 14400 << 0 << 694 << 6'250 << 2'430;
    QTest::newRow("19200") << 19200 << 25 << 25'520 << 29'687 << 1'822;
    QTest::newRow("38400, fixed silence") << 38400 << 10 << 10'260 << 12'343 << 1'750;
}

void TestSimulatedModule::pacesAnswersAtTheLineSpeed()
{
    QFETCH(int, baud);
    QFETCH(int, turnaroundMs);
    QFETCH(int, firstDueUs);
    QFETCH(int, lastDueUs);
    QFETCH(int, silenceUs);
    sim::SimulatedModule module = FixtureModule();
    module.setBaudRate(baud);
    module.state().turnaroundMs = turnaroundMs;

    const auto answers = module.receive(Hex(kReadRequest), Micros(1'000'000));
    QCOMPARE(answers.at(0).due.size(), std::size_t(9));
    QCOMPARE(answers[0].due.front().count(), 1'000'000 + firstDueUs);
    QCOMPARE(answers[0].due.back().count(), 1'000'000 + lastDueUs);
    QVERIFY(std::is_sorted(answers[0].due.begin(), answers[0].due.end()));
    QCOMPARE(module.silenceTime().count(), silenceUs);
}

void TestSimulatedModule::answersNeverOverlap()
{
    // Two requests at once (one write on the line): the second answer waits for the first to end.
    sim::SimulatedModule module = FixtureModule();
    serial::Bytes twice = Hex(kReadRequest);
    twice.insert(twice.end(), twice.begin(), twice.end());
    const auto answers = module.receive(twice, Micros(0));
    QCOMPARE(answers.size(), std::size_t(2));
    QCOMPARE(answers[1].due.front(), answers[0].due.back() + sim::LineTime(9600, 1));
}

void TestSimulatedModule::requestsWhileAnsweringAreNotHeard()
{
    // A cycle that asks for 160 values every 300 ms, while they take 339 ms on the wire at 9600 bit/s:
    // every other request comes while an answer goes out and is lost, so no answer waits behind another.
    sim::SimulatedModule module = FixtureModule();
    const serial::Bytes request = serial::MeasurementRequest(1, 3, 1, 1, 160).frame;
    int answered = 0;
    for (int k = 0; k < 1000; ++k) {
        const Micros at = Micros(k * 300'000) + sim::LineTime(9600, std::int64_t(request.size()));
        for (const sim::Answer& answer : module.receive(request, at)) {
            ++answered;
            QCOMPARE(answer.due.front(), at + Micros(10'000) + sim::LineTime(9600, 1));
        }
    }
    QCOMPARE(answered, 500);

    // The tail of a request that began before the answer and ends during it is lost too, and with it the
    // whole request; the next one after the answer is heard.
    module.resetLine();
    QCOMPARE(module.receive(request, Micros(0)).size(), std::size_t(1)); // on the wire 10 ms to 349 ms
    QVERIFY(module.receive(std::span(request).first(4), Micros(9'000)).empty());
    QVERIFY(module.receive(std::span(request).subspan(4), Micros(13'000)).empty());
    QVERIFY(module.receive(request, Micros(348'000)).empty());
    QCOMPARE(module.receive(request, Micros(360'000)).size(), std::size_t(1));
}

QTEST_APPLESS_MAIN(TestSimulatedModule)
#include "tst_simulatedmodule.moc"
