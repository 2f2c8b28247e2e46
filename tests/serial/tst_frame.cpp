#include "serial/Frame.h"

#include <QtTest>

using namespace serial;

class TestFrame : public QObject {
    Q_OBJECT
private slots:
    void crcCheckValues()
    {
        const Bytes digits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
        const CrcBytes check = Crc16(digits, 8);
        QCOMPARE(check.Low, 0x37);
        QCOMPARE(check.High, std::uint8_t(0x4B));

        const Bytes read{0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
        const CrcBytes crc = Crc16(read, 5);
        QCOMPARE(crc.Low, 0x84);
        QCOMPARE(crc.High, std::uint8_t(0x0A));

        const CrcBytes none = Crc16(read, -1);
        QCOMPARE(none.Low, 0xFF);
        QCOMPARE(none.High, std::uint8_t(0xFF));
    }

    // Frames of the module's commands with their known checksums.
    void appendCrc_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("measurement defaults") << QByteArray::fromHex("02030401000294C8");
        QTest::newRow("measurement ten values") << QByteArray::fromHex("010301010 00A95F1").replace(' ', "");
        QTest::newRow("read address") << QByteArray::fromHex("FA2502000001 99FE");
        QTest::newRow("change address") << QByteArray::fromHex("01060B0000020A2F");
        QTest::newRow("search") << QByteArray::fromHex("01060C0101011B0A");
        QTest::newRow("read serials") << QByteArray::fromHex("0122020100 14A9BA");
        QTest::newRow("read in") << QByteArray::fromHex("0122010105 04AB62");
        QTest::newRow("write serial") << QByteArray::fromHex("01220C0105281C7A5B0600007559 90");
    }
    void appendCrc()
    {
        QFETCH(QByteArray, frame);
        Bytes bytes(frame.begin(), frame.end() - 2);
        AppendCrc(bytes);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toHex(), frame.toHex());
        QVERIFY(HasValidCrc(bytes));
        bytes.back() ^= 1;
        QVERIFY(!HasValidCrc(bytes));
    }

    void hexTexts()
    {
        const std::pair<int, const char*> cases[] = {{0, "00"}, {9, "09"}, {10, "0A"}, {15, "0F"}, {16, "10"}, {255, "FF"}};
        for (const auto& [value, text] : cases)
            QCOMPARE(FormatHex(std::uint8_t(value)), std::string(text));

        const Bytes frame{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
        QCOMPARE(CommandText(frame), std::string("01 03 00 00 00 01 84 0A "));
        QCOMPARE(EchoText(Bytes{0x01, 0x03, 0x04}), std::string(" 01 03 04"));
        QCOMPARE(SerialText(Bytes{0x28, 0xFF, 0x64, 0x1E, 0x0F, 0x16, 0x03, 0x9A}), std::string("28 FF 64 1E 0F 16 03 9A"));
    }
};

QTEST_APPLESS_MAIN(TestFrame)
#include "tst_frame.moc"
