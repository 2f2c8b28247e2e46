#include "serial/AnswerWait.h"
#include "serial/Protocol.h"

#include <QtTest>

using namespace serial;

namespace {

Bytes Hex(const char* text)
{
    const QByteArray bytes = QByteArray::fromHex(text);
    return Bytes(bytes.begin(), bytes.end());
}

QByteArray HexOf(std::span<const std::uint8_t> bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toHex(' ').toUpper();
}

Bytes WithCrc(const char* text)
{
    Bytes bytes = Hex(text);
    AppendCrc(bytes);
    return bytes;
}

// Answer to a measurement of two values from address 1: 25.00 and "not wired".
const Request kTwoValues = MeasurementRequest(1, 3, 1, 1, 2);

} // namespace

Q_DECLARE_METATYPE(serial::Request)

class TestProtocol : public QObject {
    Q_OBJECT
private slots:
    // Every command's worked frame, and the length of a well-formed answer to it.
    // A read's wait: the specified least wait, or the request and the answer on the wire at 10 bits a
    // byte and the module's turnaround, in whole tens.
    void answerWait_data()
    {
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("floor");
        QTest::addColumn<int>("wait");
        QTest::newRow("2 values at 9600") << 2 << 9600 << 200 << 200;
        QTest::newRow("160 values at 9600, single") << 160 << 9600 << 200 << 450; // 9 + 100 + 339 ms
        QTest::newRow("160 values at 9600, all") << 160 << 9600 << 300 << 450;
        QTest::newRow("160 values at 19200, single") << 160 << 19200 << 200 << 280; // 5 + 100 + 170 ms
        QTest::newRow("160 values at 19200, all") << 160 << 19200 << 300 << 300;
        QTest::newRow("160 values at 4800") << 160 << 4800 << 300 << 800; // 17 + 100 + 678 ms
    }
    void answerWait()
    {
        QFETCH(int, values);
        QFETCH(int, baud);
        QFETCH(int, floor);
        QFETCH(int, wait);
        const serial::Request request = serial::MeasurementRequest(1, 3, 1, 1, std::uint8_t(values));
        QCOMPARE(serial::AnswerWaitMs(request.frame.size(), request.answer.length, baud, floor), wait);
    }

    void builders_data()
    {
        QTest::addColumn<Request>("request");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("answerLength");
        QTest::addColumn<QByteArray>("answerAddresses");
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("byteCount"); // -1: byte 2 is no count

        QTest::newRow("measurement, panel defaults")
            << MeasurementRequest(2, 3, 4, 1, 2) << QByteArray("02 03 04 01 00 02 94 C8") << 9 << QByteArray("02") << 3
            << 4;
        QTest::newRow("measurement, ten values")
            << MeasurementRequest(1, 3, 1, 1, 10) << QByteArray("01 03 01 01 00 0A 95 F1") << 25 << QByteArray("01") << 3
            << 20;
        QTest::newRow("measurement through the wildcard address")
            << MeasurementRequest(250, 4, 1, 1, 1) << HexOf(WithCrc("FA 04 01 01 00 01")) << 7 << QByteArray() << 4 << 2;
        QTest::newRow("measurement, 160 values")
            << MeasurementRequest(1, 3, 10, 1, 160) << HexOf(WithCrc("01 03 0A 01 00 A0")) << 325 << QByteArray("01")
            << 3 << 64;
        QTest::newRow("read address") << ReadAddressRequest() << QByteArray("FA 25 02 00 00 01 99 FE") << 7
                                      << QByteArray() << 0x25 << -1;
        QTest::newRow("change address") << ChangeAddressRequest(1, 2) << QByteArray("01 06 0B 00 00 02 0A 2F") << 7
                                        << QByteArray("02 01") << 0x06 << -1;
        QTest::newRow("search, trailing zero") << SearchRequest(1, 1, 1) << QByteArray("01 06 0C 01 01 01 1B 0A 00")
                                               << 6 << QByteArray("01") << 0x06 << 1;
        QTest::newRow("read serials") << ReadSerialsRequest(1, 1, 20) << QByteArray("01 22 02 01 00 14 A9 BA") << 165
                                      << QByteArray("01") << 0x22 << 160;
        QTest::newRow("read in") << ReadInRequest(1, 1, 5) << QByteArray("01 22 01 01 05 04 AB 62") << 13
                                 << QByteArray("01") << 0x22 << 8;
        QTest::newRow("write serial")
            << WriteSerialRequest(1, 1, 5, {0x28, 0x1C, 0x7A, 0x5B, 0x06, 0x00, 0x00, 0x75})
            << QByteArray("01 22 0C 01 05 28 1C 7A 5B 06 00 00 75 59 90") << 14 << QByteArray("01") << 0x22 << -1;
    }
    void builders()
    {
        QFETCH(Request, request);
        QFETCH(QByteArray, frame);
        QFETCH(int, answerLength);
        QFETCH(QByteArray, answerAddresses);
        QFETCH(int, function);
        QFETCH(int, byteCount);
        QCOMPARE(HexOf(request.frame), frame);
        QCOMPARE(int(request.answer.length), answerLength);
        QCOMPARE(HexOf(request.answer.addresses), answerAddresses);
        QCOMPARE(int(request.answer.function), function);
        QCOMPARE(request.answer.byteCount ? int(*request.answer.byteCount) : -1, byteCount);
    }

    // What arrives on the line, and what the search makes of it: where the answer stands, or, once
    // the line is quiet, why there is none.
    void findAnswer_data()
    {
        QTest::addColumn<Bytes>("received");
        QTest::addColumn<int>("kind");   // AnswerSearch::Kind
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("fault");  // AnswerFault, when no answer was found

        const Bytes good = WithCrc("01 03 04 09 C4 BA D2");
        Bytes bad = good;
        bad.back() ^= 0xFF;
        auto join = [](std::initializer_list<Bytes> parts) {
            Bytes all;
            for (const Bytes& p : parts)
                all.insert(all.end(), p.begin(), p.end());
            return all;
        };
        const int answer = int(AnswerSearch::Kind::Answer);
        const int waiting = int(AnswerSearch::Kind::Waiting);
        const int exception = int(AnswerSearch::Kind::Exception);
        const int none = -1;

        QTest::newRow("answer") << good << answer << 0 << none;
        QTest::newRow("noise before") << join({Hex("FF FF 00"), good}) << answer << 3 << none;
        QTest::newRow("address and noise before") << join({Hex("01 FF"), good}) << answer << 2 << none;
        QTest::newRow("longer than asked") << join({good, Hex("00 00")}) << answer << 0 << none;
        QTest::newRow("bad checksum") << bad << waiting << 0 << int(AnswerFault::BadChecksum);
        QTest::newRow("bad checksum, then a good answer") << join({bad, good}) << answer << 9 << none;
        QTest::newRow("exception") << WithCrc("01 83 02") << exception << 0 << none;
        QTest::newRow("exception with a bad checksum") << Hex("01 83 02 00 00") << waiting << 0
                                                       << int(AnswerFault::BadChecksum);
        QTest::newRow("another module") << WithCrc("02 03 04 09 C4 BA D2") << waiting << 0
                                        << int(AnswerFault::WrongAddress);
        QTest::newRow("another function") << WithCrc("01 04 04 09 C4 BA D2") << waiting << 0
                                          << int(AnswerFault::WrongFunction);
        const Bytes miscounted = WithCrc("01 03 05 09 C4 BA D2");
        QTest::newRow("wrong byte count") << miscounted << waiting << 0 << int(AnswerFault::WrongByteCount);
        QTest::newRow("wrong byte count, then a good answer") << join({miscounted, good}) << answer << 9 << none;
        QTest::newRow("cut short") << Bytes(good.begin(), good.end() - 1) << waiting << 0 << int(AnswerFault::TooShort);
        QTest::newRow("address byte only") << Hex("01") << waiting << 0 << int(AnswerFault::TooShort);
        QTest::newRow("nothing") << Bytes{} << waiting << 0 << int(AnswerFault::NoAnswer);
    }
    void findAnswer()
    {
        QFETCH(Bytes, received);
        QFETCH(int, kind);
        QFETCH(int, offset);
        QFETCH(int, fault);
        const AnswerSearch found = FindAnswer(kTwoValues.answer, received);
        QCOMPARE(int(found.kind), kind);
        if (found.kind != AnswerSearch::Kind::Waiting) {
            QCOMPARE(int(found.offset), offset);
            QVERIFY(found.offset + found.length <= received.size());
        } else {
            QCOMPARE(int(DiagnoseAnswer(kTwoValues.answer, received)), fault);
        }
    }

    // An answer arriving byte by byte behind noise is found exactly when its last byte is in.
    void everyPrefix()
    {
        Bytes stream = Hex("FF 01 00");
        const Bytes good = WithCrc("01 03 04 09 C4 BA D2");
        stream.insert(stream.end(), good.begin(), good.end());
        for (std::size_t n = 0; n <= stream.size(); ++n) {
            const AnswerSearch found = FindAnswer(kTwoValues.answer, std::span(stream).first(n));
            QCOMPARE(found.kind == AnswerSearch::Kind::Answer, n == stream.size());
        }
        QCOMPARE(RegisterAt(std::span(stream).subspan(3), 0), std::uint16_t(0x09C4));
        QCOMPARE(RegisterAt(std::span(stream).subspan(3), 1), std::uint16_t(0xBAD2));
    }

    // Bytes taken whole as the answer: the first thing wrong with them, in the order that the
    // window reports it.
    void checkAnswer_data()
    {
        QTest::addColumn<Bytes>("answer");
        QTest::addColumn<int>("fault"); // AnswerFault, -1 for a good answer

        const Bytes good = WithCrc("01 03 04 09 C4 BA D2");
        Bytes badCrc = good;
        badCrc[3] ^= 0x01;
        Bytes twoAnswers = good;
        twoAnswers.insert(twoAnswers.end(), good.begin(), good.end());
        QTest::newRow("good") << good << -1;
        QTest::newRow("nothing") << Bytes{} << int(AnswerFault::NoAnswer);
        QTest::newRow("cut short") << Bytes(good.begin(), good.end() - 1) << int(AnswerFault::TooShort);
        QTest::newRow("tail of another answer first") << twoAnswers << int(AnswerFault::TooLong);
        QTest::newRow("one bit flipped") << badCrc << int(AnswerFault::BadChecksum);
        QTest::newRow("bad checksum and another address") << Hex("02 03 04 09 C4 BA D2 00 00")
                                                          << int(AnswerFault::BadChecksum);
        QTest::newRow("another address") << WithCrc("02 03 04 09 C4 BA D2") << int(AnswerFault::WrongAddress);
        QTest::newRow("another function") << WithCrc("01 04 04 09 C4 BA D2") << int(AnswerFault::WrongFunction);
        QTest::newRow("an exception padded out") << WithCrc("01 83 02 00 00 00 00") << int(AnswerFault::WrongFunction);
        QTest::newRow("wrong byte count") << WithCrc("01 03 02 09 C4 BA D2") << int(AnswerFault::WrongByteCount);
    }
    void checkAnswer()
    {
        QFETCH(Bytes, answer);
        QFETCH(int, fault);
        const std::optional<AnswerFault> found = CheckAnswer(kTwoValues.answer, answer);
        QCOMPARE(found ? int(*found) : -1, fault);
    }

    // 160 values announce 320 data bytes by their low byte.
    void byteCountModulo256()
    {
        const Request all = MeasurementRequest(1, 3, 1, 1, 160);
        Bytes answer{0x01, 0x03, 0x40};
        answer.resize(3 + 320);
        AppendCrc(answer);
        QVERIFY(!CheckAnswer(all.answer, answer));
        QCOMPARE(FindAnswer(all.answer, answer).kind, AnswerSearch::Kind::Answer);
    }

    void judgeWrite_data()
    {
        QTest::addColumn<Bytes>("answer");
        QTest::addColumn<int>("outcome"); // WriteOutcome
        // Sent: 28 1C 7A 5B 06 00 00 75 at position 5.
        QTest::newRow("stored") << WithCrc("01 22 0C 28 1C 7A 5B 06 00 00 75 05") << int(WriteOutcome::Stored);
        QTest::newRow("zeros") << WithCrc("01 22 0C 00 00 00 00 00 00 00 00 05") << int(WriteOutcome::NotStored);
        QTest::newRow("last byte changed") << WithCrc("01 22 0C 28 1C 7A 5B 06 00 00 74 05")
                                           << int(WriteOutcome::EchoDiffers);
        QTest::newRow("another position") << WithCrc("01 22 0C 28 1C 7A 5B 06 00 00 75 06")
                                          << int(WriteOutcome::EchoDiffers);
    }
    void judgeWrite()
    {
        QFETCH(Bytes, answer);
        QFETCH(int, outcome);
        QCOMPARE(int(JudgeWrite(answer, 5, {0x28, 0x1C, 0x7A, 0x5B, 0x06, 0x00, 0x00, 0x75})), outcome);
    }

    // Answers whose sender is not the addressed module in the plain sense.
    void addressedAnswers()
    {
        const Bytes fromModule7 = WithCrc("07 25 02 07 00");
        QCOMPARE(FindAnswer(ReadAddressRequest().answer, fromModule7).kind, AnswerSearch::Kind::Answer);

        const Request change = ChangeAddressRequest(1, 2);
        QCOMPARE(FindAnswer(change.answer, WithCrc("02 06 02 02 00")).kind, AnswerSearch::Kind::Answer);
        QCOMPARE(FindAnswer(change.answer, WithCrc("01 06 02 02 00")).kind, AnswerSearch::Kind::Answer);
        QCOMPARE(FindAnswer(change.answer, WithCrc("03 06 02 02 00")).kind, AnswerSearch::Kind::Waiting);

        // Through the wildcard, any module's answer is the one.
        QCOMPARE(FindAnswer(MeasurementRequest(250, 3, 1, 1, 2).answer, WithCrc("07 03 04 09 C4 BA D2")).kind,
                 AnswerSearch::Kind::Answer);
        // An address change through the wildcard too (found by fuzzing: module 1's refusal of a
        // change to 0 was left untied to its request).
        QCOMPARE(FindAnswer(ChangeAddressRequest(250, 0).answer, WithCrc("01 86 03")).kind, AnswerSearch::Kind::Exception);
        QCOMPARE(FindAnswer(ChangeAddressRequest(250, 9).answer, WithCrc("09 06 02 09 00")).kind, AnswerSearch::Kind::Answer);

        const Bytes readIn = WithCrc("01 22 08 28 1C 7A 5B 06 00 00 75");
        QCOMPARE(FindAnswer(ReadInRequest(1, 1, 5).answer, readIn).kind, AnswerSearch::Kind::Answer);
        const SerialNumber expected{0x28, 0x1C, 0x7A, 0x5B, 0x06, 0x00, 0x00, 0x75};
        QCOMPARE(SerialAt(readIn, 3), expected);
    }
};

QTEST_APPLESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
