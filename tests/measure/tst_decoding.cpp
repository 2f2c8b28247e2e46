#include "serial/Frame.h"
#include "serial/Protocol.h"
#include "measure/Decoding.h"

#include <QtTest>

using serial::Bytes;

namespace {

Bytes FromHex(const char* hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    return Bytes(bytes.begin(), bytes.end());
}

QStringList Texts(const std::vector<QString>& texts)
{
    return QStringList(texts.begin(), texts.end());
}

} // namespace

class TestDecoding : public QObject {
    Q_OBJECT
private slots:
    void requestFrame_data()
    {
        QTest::addColumn<int>("station");
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("answerLength");
        QTest::newRow("design defaults") << 2 << 3 << 4 << 1 << 2 << "02 03 04 01 00 02 94 C8 " << 9;
        QTest::newRow("ten values of channel 1") << 1 << 3 << 1 << 1 << 10 << "01 03 01 01 00 0A 95 F1 " << 25;
        QTest::newRow("255 values") << 1 << 3 << 1 << 1 << 255 << "01 03 01 01 00 FF 55 B6 " << 515;
    }
    void requestFrame()
    {
        QFETCH(int, station);
        QFETCH(int, function);
        QFETCH(int, channel);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(QString, frame);
        QFETCH(int, answerLength);
        const Bytes built = serial::MeasurementRequest(std::uint8_t(station), std::uint8_t(function), std::uint8_t(channel),
                                                       std::uint8_t(start), std::uint8_t(count)).frame;
        QCOMPARE(QString::fromStdString(serial::CommandText(built)), frame);
        QVERIFY(serial::HasValidCrc(built));
        QCOMPARE(int(measure::AnswerLength(std::uint8_t(count))), answerLength);
    }

    void rawValues_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("9C40, the highest positive") << 0x9C40 << "400.00";
        QTest::newRow("9C41, the most negative") << 0x9C41 << "-255.35";
        QTest::newRow("FFFE") << 0xFFFE << "-0.02";
        QTest::newRow("FF9C") << 0xFF9C << "-1.00";
        QTest::newRow("0000") << 0x0000 << "0.00";
        QTest::newRow("FFFF counts as 0") << 0xFFFF << "0.00";
        QTest::newRow("0001") << 0x0001 << "0.01";
        QTest::newRow("06EA, the humidity group's too") << 0x06EA << "17.70";
        QTest::newRow("09C4") << 0x09C4 << "25.00";
        QTest::newRow("BAD2 not wired") << 0xBAD2 << "未接线";
        QTest::newRow("B492 not recognised") << 0xB492 << "未识别";
        // The codes are signed: their unsigned twins are ordinary values.
        QTest::newRow("BAD1 next to a code") << 0xBAD1 << "-177.11";
        QTest::newRow("B493 next to a code") << 0xB493 << "-193.09";
    }
    void rawValues()
    {
        QFETCH(int, raw);
        QFETCH(QString, text);
        QCOMPARE(measure::ValueText(std::uint16_t(raw)), text);
    }

    void workedAnswer()
    {
        const Bytes answer = FromHex("010308 09C4 FF38 B492 FFFF E216");
        QCOMPARE(Texts(measure::DecodeValues(answer, 4)), QStringList({"25.00", "-2.00", "未识别", "0.00"}));
    }

    // How many values an answer of each length gives: only those followed by two more bytes.
    void answerLengths_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("values");
        QTest::newRow("empty") << 0 << 4 << 0;
        QTest::newRow("5-byte exception answer") << 5 << 4 << 0;
        QTest::newRow("6 bytes: a value without its checksum") << 6 << 4 << 0;
        QTest::newRow("7 bytes: one value") << 7 << 4 << 1;
        QTest::newRow("2n + 4: last value lost") << 12 << 4 << 3;
        QTest::newRow("2n + 5: all") << 13 << 4 << 4;
        QTest::newRow("longer than the count asks") << 30 << 4 << 4;
        QTest::newRow("count 0") << 13 << 0 << 0;
        QTest::newRow("negative count") << 13 << -1 << 0;
        QTest::newRow("full channel") << 325 << 160 << 160;
    }
    void answerLengths()
    {
        QFETCH(int, length);
        QFETCH(int, count);
        QFETCH(int, values);
        const Bytes answer(std::size_t(length), 0x01);
        const auto texts = measure::DecodeValues(answer, count);
        QCOMPARE(int(texts.size()), values);
        for (const QString& text : texts)
            QCOMPARE(text, QString("2.57"));
    }
};

QTEST_APPLESS_MAIN(TestDecoding)
#include "tst_decoding.moc"
