// The simulated module's state: the built-in default, a small hand-written file, and files that must be refused.

#include "sim/ModuleState.h"

#include <QTemporaryDir>
#include <QtTest>

#include <set>

namespace {

std::uint8_t DallasCrc(const sim::Rom& rom)
{
    // Bit-reversed polynomial 0x31, as the 1-Wire datasheets give it; an all-good code gives 0 over 8 bytes.
    std::uint8_t crc = 0;
    for (std::uint8_t byte : rom) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = ((crc ^ byte) & 1) != 0;
            crc = static_cast<std::uint8_t>(crc >> 1);
            if (mix)
                crc ^= 0x8C;
            byte = static_cast<std::uint8_t>(byte >> 1);
        }
    }
    return crc;
}

} // namespace

class TestModuleState : public QObject {
    Q_OBJECT

private slots:
    void defaultState();
    void smallFile();
    void loadsAFileAndNamesItInErrors();
    void refusesMalformedText_data();
    void refusesMalformedText();
};

void TestModuleState::defaultState()
{
    const sim::ModuleState state = sim::DefaultState();
    QCOMPARE(state.address, std::uint8_t(1));
    QCOMPARE(state.turnaroundMs, 10);

    std::set<sim::Rom> seen;
    for (int c = 1; c <= serial::ChannelCount; ++c) {
        const sim::Channel& channel = state.channels[c - 1];
        QVERIFY2(!channel.attached.empty(), qPrintable(QStringLiteral("channel %1").arg(c)));
        for (const sim::Rom& rom : channel.attached) {
            QCOMPARE(rom[0], std::uint8_t(0x28));
            QVERIFY(rom[1] != 0 || rom[2] != 0);
            QCOMPARE(rom[5], std::uint8_t(0));
            QCOMPARE(rom[6], std::uint8_t(0));
            QCOMPARE(DallasCrc(rom), std::uint8_t(0));
            QVERIFY(seen.insert(rom).second);
        }
        // Every value is plausible or one of the two fault codes; no sensor, no wire.
        for (std::size_t i = 0; i < channel.attached.size(); ++i) {
            const std::uint16_t raw = channel.values[i];
            QVERIFY(raw == sim::kNotWired || raw == sim::kNotRecognised || raw > 40000 || (raw >= 1500 && raw <= 3500));
        }
        QCOMPARE(channel.values[channel.attached.size()], sim::kNotWired);
    }
    const sim::Channel& first = state.channels[0];
    QCOMPARE(first.attached.size(), std::size_t(40));
    QCOMPARE(first.values[0], std::uint16_t(2050));
    QCOMPARE(first.values[39], std::uint16_t(2128));
    QCOMPARE(first.stored[39], first.attached[39]);
    QCOMPARE(first.stored[40], sim::Rom{});
    QCOMPARE(state.channels[1].values[6], sim::kNotRecognised);
    QCOMPARE(state.channels[2].values[11], sim::kNotWired);
    QCOMPARE(state.channels[8].values[2], std::uint16_t(65536 - 525));
    // The bench channel: a single sensor to read in, nothing stored yet.
    QCOMPARE(state.channels[9].attached.size(), std::size_t(1));
    QCOMPARE(state.channels[9].stored[0], sim::Rom{});
}

void TestModuleState::smallFile()
{
    const char* text = "# two channels\r\n"
                       "address 17   # a comment\r\n"
                       "turnaround 3\n"
                       "\n"
                       "channel 2 sensors 3 from -1.5 step 0.5 stored 1\n"
                       "sensor 2 28 1c 7a 5b 06 00 00 75\n"
                       "value 2 2 not-wired\n"
                       "value 2 3 0xFFFF\n"
                       "value 5 160 not-recognised\n"
                       "value 5 1 400\n"
                       "value 5 2 -255.35\n";
    std::string error;
    const auto state = sim::ParseState(text, &error);
    QVERIFY2(state, error.c_str());
    QCOMPARE(state->address, std::uint8_t(17));
    QCOMPARE(state->turnaroundMs, 3);

    const sim::Channel& two = state->channels[1];
    QCOMPARE(two.attached.size(), std::size_t(4));
    QCOMPARE(two.attached[3], (sim::Rom{0x28, 0x1C, 0x7A, 0x5B, 0x06, 0x00, 0x00, 0x75}));
    QCOMPARE(two.values[0], std::uint16_t(65536 - 150));
    QCOMPARE(two.values[1], sim::kNotWired);
    QCOMPARE(two.values[2], std::uint16_t(0xFFFF));
    QCOMPARE(two.values[3], std::uint16_t(0)); // -1.5 + 3 x 0.5
    QCOMPARE(two.values[4], sim::kNotWired);
    QCOMPARE(two.stored[0], two.attached[0]);
    QCOMPARE(two.stored[1], sim::Rom{});

    // A channel the file does not describe has nothing attached and an empty table.
    const sim::Channel& five = state->channels[4];
    QVERIFY(five.attached.empty());
    QCOMPARE(five.values[0], std::uint16_t(40000));
    QCOMPARE(five.values[1], std::uint16_t(40001));
    QCOMPARE(five.values[2], sim::kNotWired);
    QCOMPARE(five.values[159], sim::kNotRecognised);
    QCOMPARE(five.stored[0], sim::Rom{});
}

void TestModuleState::loadsAFileAndNamesItInErrors()
{
    QTemporaryDir dir;
    const std::string good = dir.filePath("good.txt").toStdString();
    const std::string bad = dir.filePath("bad.txt").toStdString();
    QFile goodFile(QString::fromStdString(good));
    QVERIFY(goodFile.open(QIODevice::WriteOnly));
    goodFile.write("address 5\nchannel 1 sensors 2\n");
    goodFile.close();
    QFile badFile(QString::fromStdString(bad));
    QVERIFY(badFile.open(QIODevice::WriteOnly));
    badFile.write("address 5\nchanel 1 sensors 2\n");
    badFile.close();

    std::string error;
    const auto state = sim::LoadStateFile(good, &error);
    QVERIFY2(state, error.c_str());
    QCOMPARE(state->address, std::uint8_t(5));
    QCOMPARE(state->channels[0].attached.size(), std::size_t(2));

    QVERIFY(!sim::LoadStateFile(bad, &error));
    QCOMPARE(QString::fromStdString(error), QString::fromStdString(bad + ": line 2: unknown keyword 'chanel'"));
    QVERIFY(!sim::LoadStateFile(dir.filePath("missing.txt").toStdString(), &error));
    QVERIFY(QString::fromStdString(error).contains("missing.txt: cannot be read"));
}

void TestModuleState::refusesMalformedText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    auto row = [](const char* name, const char* text, const char* error) {
        QTest::newRow(name) << QByteArray(text) << QString(error);
    };
    row("unknown keyword", "adress 1", "line 1: unknown keyword 'adress'");
    row("address missing", "address", "line 1: address needs");
    row("address 250", "# wildcard\naddress 250", "line 2: address needs");
    row("address 0", "address 0", "line 1: address needs");
    row("address not a number", "address one", "line 1: address needs");
    row("turnaround negative", "turnaround -1", "line 1: turnaround needs");
    row("channel 11", "channel 11 sensors 3", "line 1: channel needs a channel number");
    row("no sensors count", "channel 1 from 20", "line 1: channel needs 'sensors <count>'");
    row("161 sensors", "channel 1 sensors 161", "line 1: sensors needs");
    row("setting without value", "channel 1 sensors 3 from", "line 1: 'from' needs a value");
    row("unknown setting", "channel 1 sensors 2 colour red", "line 1: unknown channel setting 'colour'");
    row("three decimals", "channel 1 sensors 2 from 20.125", "line 1: from needs");
    row("channel twice", "channel 1 sensors 2\nchannel 1 sensors 3", "line 2: channel 1 is described twice");
    row("stores more than attached", "channel 1 sensors 3 stored 4", "channel 1 stores more sensors than are attached");
    row("series out of range", "channel 1 sensors 160 from 399 step 1", "channel 1: the temperatures leave");
    row("too many sensors", "channel 1 sensors 160\nsensor 1 28 00 00 00 00 00 00 00",
        "channel 1 has more than 160 sensors");
    row("short serial", "sensor 1 28 1C 7A", "line 1: sensor needs a channel number and eight hex bytes");
    row("bad hex", "sensor 1 28 1C 7A 5B 06 00 00 7G", "line 1: '7G' is not a hex byte");
    row("position 0", "value 1 0 20.00", "line 1: value needs a channel from 1 to 10 and a position");
    row("position 161", "value 1 161 20.00", "line 1: value needs a channel from 1 to 10 and a position");
    row("value word", "value 1 5 hot", "line 1: 'hot' is neither");
    row("too hot", "value 1 5 400.01", "line 1: '400.01' is neither");
    row("too cold", "value 1 5 -255.36", "line 1: '-255.36' is neither");
    row("raw too wide", "value 1 5 0x12345", "line 1: '0x12345' is neither");
    row("binary junk", "\x01\x02\xff\xfe address", "line 1: unknown keyword");
}

void TestModuleState::refusesMalformedText()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    std::string message;
    QVERIFY(!sim::ParseState(text.toStdString(), &message));
    QVERIFY2(QString::fromStdString(message).startsWith(error), message.c_str());
}

QTEST_APPLESS_MAIN(TestModuleState)
#include "tst_modulestate.moc"
