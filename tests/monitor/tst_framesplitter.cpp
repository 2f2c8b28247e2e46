#include "serial/Protocol.h"
#include "monitor/FrameFields.h"
#include "monitor/FrameMeaning.h"
#include "monitor/FrameText.h"
#include "monitor/FrameSplitter.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace monitor;
using serial::Bytes;

namespace {

Bytes Hex(const char* text)
{
    const QByteArray bytes = QByteArray::fromHex(text);
    return Bytes(bytes.begin(), bytes.end());
}

Bytes WithCrc(Bytes bytes)
{
    serial::AppendCrc(bytes);
    return bytes;
}

// The module's answer to a read of `count` values: value k is 2000 + k hundredths, the last not wired.
Bytes ValuesAnswer(std::uint8_t address, int count)
{
    Bytes answer{address, 0x03, std::uint8_t(2 * count)};
    for (int k = 0; k < count; ++k) {
        const std::uint16_t raw = k == count - 1 ? 0xBAD2 : std::uint16_t(2000 + k);
        answer.push_back(std::uint8_t(raw >> 8));
        answer.push_back(std::uint8_t(raw & 0xFF));
    }
    return WithCrc(answer);
}

std::span<const std::uint8_t> Part(const Bytes& bytes, std::size_t from, std::size_t to)
{
    return std::span(bytes).subspan(from, to - from);
}

// A splitter at 9600 bit/s that keeps what it gives out.
struct Line {
    std::vector<Frame> frames;
    FrameSplitter splitter{[this](Frame&& f) { frames.push_back(std::move(f)); }};
    std::int64_t nowUs = 1'000'000;

    void send(const Bytes& bytes) { splitter.sent(bytes, {nowUs, 0}); }
    // Bytes that arrive `afterUs` after the previous ones.
    void receive(std::span<const std::uint8_t> bytes, std::int64_t afterUs = 0)
    {
        nowUs += afterUs;
        splitter.received(bytes, {nowUs, 0});
    }
    void quiet(std::int64_t afterUs = 50'000)
    {
        nowUs += afterUs;
        splitter.quiet(nowUs);
    }
};

// 3.5 characters at 9600 bit/s are 3646 us; one character is 1042 us.
constexpr std::int64_t CharUs = 1042;

} // namespace

class TestFrameSplitter : public QObject {
    Q_OBJECT
private slots:
    void silenceFollowsTheLineSpeed()
    {
        QCOMPARE(SilenceUs(9600), std::int64_t(3645));
        QCOMPARE(SilenceUs(19200), std::int64_t(1822));
        QCOMPARE(SilenceUs(115200), std::int64_t(1750));
    }

    // An answer whose first 13 bytes end in a good checksum of their own stays whole and tied to its
    // request, however it arrives (found by fuzzing: it was cut into a stray frame and a byte).
    void answerWithAChecksumInside_data()
    {
        QTest::addColumn<std::size_t>("split");
        for (std::size_t split : {std::size_t(0), std::size_t(13), std::size_t(7)})
            QTest::addRow("chunk at %zu", split) << split;
    }
    void answerWithAChecksumInside()
    {
        QFETCH(std::size_t, split);
        const Bytes request = Hex("01220C010100010B21EAEAEA40ECD7");
        const Bytes answer = Hex("01220C00010B21EAEAEA40017800");
        QVERIFY(serial::HasValidCrc(std::span(answer).first(13)));
        Line line;
        line.send(request);
        if (split == 0) {
            line.receive(answer, 20'000);
        } else {
            line.receive(Part(answer, 0, split), 20'000);
            line.receive(Part(answer, split, answer.size()), CharUs);
        }
        line.quiet();
        QCOMPARE(line.frames.size(), std::size_t(2));
        QCOMPARE(line.frames[1].bytes, answer);
        QCOMPARE(line.frames[1].role, Role::Answer);
        QCOMPARE(line.frames[1].answers, line.frames[0].number);
    }

    // The answer cut at every byte, with the line timing of a steady stream or with a long pause that a
    // busy computer or a USB adapter puts between chunks: always one answer, tied to its request.
    void answerSplitAnywhere_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("pause");
        QTest::newRow("40 values, steady") << 40 << false;
        QTest::newRow("40 values, paused chunks") << 40 << true;
        QTest::newRow("160 values (byte count 64), steady") << 160 << false;
    }
    void answerSplitAnywhere()
    {
        QFETCH(int, count);
        QFETCH(bool, pause);
        const serial::Request request = serial::MeasurementRequest(1, 3, 3, 1, std::uint8_t(count));
        const Bytes answer = ValuesAnswer(1, count);
        QCOMPARE(answer.size(), request.answer.length);
        for (std::size_t cut = 1; cut < answer.size(); ++cut) {
            Line line;
            line.send(request.frame);
            line.receive(Part(answer, 0, cut), 20'000);
            const std::int64_t wire = std::int64_t(answer.size() - cut) * CharUs;
            line.receive(Part(answer, cut, answer.size()), pause ? wire + 16'000 : wire);
            line.quiet();
            QCOMPARE(line.frames.size(), std::size_t(2));
            const Frame& got = line.frames[1];
            QCOMPARE(got.role, Role::Answer);
            QCOMPARE(got.checksum, Checksum::Good);
            QCOMPARE(got.bytes, answer);
            QCOMPARE(got.answers, line.frames[0].number);
            QCOMPARE(got.latencyUs, std::int64_t(20000));
            QCOMPARE(got.request, request.frame);
        }
    }

    // Passive listening: requests and answers of a cycle all arrive as received bytes, cut anywhere.
    void heardCycleSplitAnywhere()
    {
        const serial::Request request = serial::MeasurementRequest(1, 3, 10, 1, 160);
        Bytes stream = request.frame;
        const Bytes answer = ValuesAnswer(1, 160);
        stream.insert(stream.end(), answer.begin(), answer.end());
        const serial::Request search = serial::SearchRequest(1, 1, 2); // with its trailing 0x00
        stream.insert(stream.end(), search.frame.begin(), search.frame.end());
        const Bytes found = WithCrc({1, 0x06, 2, 3, 0});
        stream.insert(stream.end(), found.begin(), found.end());
        for (std::size_t cut = 1; cut < stream.size(); cut += 7) {
            Line line;
            line.receive(Part(stream, 0, cut));
            line.receive(Part(stream, cut, stream.size()), 1);
            line.quiet();
            QCOMPARE(line.frames.size(), std::size_t(4));
            QCOMPARE(line.frames[0].role, Role::Request);
            QCOMPARE(line.frames[1].role, Role::Answer);
            QCOMPARE(line.frames[1].answers, line.frames[0].number);
            QCOMPARE(line.frames[2].role, Role::Request);
            QCOMPARE(line.frames[2].bytes.size(), std::size_t(9));
            QCOMPARE(line.frames[3].role, Role::Answer);
            QCOMPARE(Meaning(line.frames[3]), QStringLiteral("应答 找到传感器: 通道1 3 个, 通道2 0 个"));
            for (const Frame& f : line.frames)
                QCOMPARE(f.checksum, Checksum::Good);
        }
    }

    // What is no good answer is labelled for what it is.
    void leftovers_data()
    {
        QTest::addColumn<QByteArray>("received"); // after the request 01 03 03 01 00 02
        QTest::addColumn<QString>("roles");       // of the received frames
        QTest::addColumn<QString>("checksums");
        QTest::addColumn<QString>("meaning");     // of the last frame

        const Bytes good = ValuesAnswer(1, 2);
        Bytes bad = good;
        bad.back() ^= 0xFF;
        auto raw = [](std::span<const std::uint8_t> b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); };
        QTest::newRow("bad checksum") << raw(bad) << "answer" << "bad" << "应答 2 个值: 20.00 未接线 (1 个未接线)";
        QTest::newRow("exception") << raw(WithCrc({1, 0x83, 2})) << "exception" << "good" << "异常 02 非法数据地址";
        QTest::newRow("truncated") << raw(Part(good, 0, 6)) << "fragment" << "none" << "不完整 读测量值应答 (6/9 字节)";
        QTest::newRow("stray bytes before the answer") << QByteArray("\xFF\xFF\xFF", 3) + raw(good) << "stray answer"
                                                       << "none good" << "应答 2 个值: 20.00 未接线 (1 个未接线)";
        QTest::newRow("stray bytes alone") << QByteArray("\xFF\x00\xFF", 3) << "stray" << "none" << "杂散字节";
        QTest::newRow("answer from another module") << raw(WithCrc({2, 0x03, 2, 0, 1})) << "answer" << "good"
                                                    << "应答 1 个值: 0.01";
        QTest::newRow("answer and a leftover byte") << raw(good) + QByteArray("\x00", 1) << "answer stray"
                                                    << "good none" << "杂散字节";
    }
    void leftovers()
    {
        QFETCH(QByteArray, received);
        QFETCH(QString, roles);
        QFETCH(QString, checksums);
        QFETCH(QString, meaning);
        static const char* roleWords[] = {"request", "answer", "exception", "fragment", "stray"};
        static const char* checksumWords[] = {"good", "bad", "none"};
        const Bytes bytes(received.begin(), received.end());
        for (const bool oneChunk : {true, false}) {
            Line line;
            line.send(serial::MeasurementRequest(1, 3, 3, 1, 2).frame);
            if (oneChunk) {
                line.receive(bytes, 15'000);
            } else {
                line.nowUs += 15'000;
                for (const std::uint8_t b : bytes)
                    line.receive(std::span(&b, 1), CharUs);
            }
            line.quiet();
            QStringList gotRoles, gotChecksums;
            for (std::size_t i = 1; i < line.frames.size(); ++i) {
                gotRoles << roleWords[int(line.frames[i].role)];
                gotChecksums << checksumWords[int(line.frames[i].checksum)];
            }
            QCOMPARE(gotRoles.join(' '), roles);
            QCOMPARE(gotChecksums.join(' '), checksums);
            QCOMPARE(Meaning(line.frames.back()), meaning);
            std::size_t total = 0;
            for (std::size_t i = 1; i < line.frames.size(); ++i)
                total += line.frames[i].bytes.size();
            QCOMPARE(total, bytes.size());
        }
    }

    // A truncated answer is closed by the silence after it, before the next request goes out.
    void silenceEndsATruncatedAnswer()
    {
        Line line;
        const Bytes good = ValuesAnswer(1, 40);
        line.send(serial::MeasurementRequest(1, 3, 3, 1, 40).frame);
        line.receive(Part(good, 0, 30), 12'000);
        line.quiet(SilenceUs(9600) - 100);
        QCOMPARE(line.frames.size(), std::size_t(1));
        line.quiet(200);
        QCOMPARE(line.frames.size(), std::size_t(2));
        QCOMPARE(line.frames[1].role, Role::Fragment);
        QCOMPARE(line.frames[1].answers, line.frames[0].number);
        // The next answer after a silence is an answer of its own, not the rest of the fragment.
        line.receive(good, 400'000);
        line.quiet();
        QCOMPARE(line.frames.size(), std::size_t(3));
        QCOMPARE(line.frames[2].role, Role::Answer);
        QCOMPARE(line.frames[2].checksum, Checksum::Good);
    }

    // Random bytes at full line speed without a pause: given out as they come, in bounded pieces, none lost.
    // A wait that ended without the answer: a row tied to its request, stamped when the wait was up,
    // saying from which address nothing came within how long; an answer later still answers the request.
    void timeoutRow()
    {
        Line line;
        line.splitter.timedOut(450'000, {line.nowUs, 0}); // nothing was asked: nothing to say
        QVERIFY(line.frames.empty());

        line.send(WithCrc(Hex("0103010100A0")));
        line.nowUs += 452'000;
        line.splitter.timedOut(450'000, {line.nowUs, 5'000});
        QCOMPARE(line.frames.size(), std::size_t(2));
        const Frame& timeout = line.frames[1];
        QCOMPARE(timeout.role, Role::Timeout);
        QCOMPARE(timeout.answers, line.frames[0].number);
        QCOMPARE(timeout.latencyUs, std::int64_t(450'000));
        QCOMPARE(timeout.monoUs, line.frames[0].monoUs + 450'000);
        QCOMPARE(timeout.wallMs, std::int64_t(5'000 - 2));
        QVERIFY(timeout.bytes.empty());
        QCOMPARE(Meaning(timeout), QString("地址 1 在 450 ms 内无应答"));
        QVERIFY(Fields(timeout).empty()); // the detail pane has no byte to lay out
        QVERIFY(TextLine(timeout).contains("应答#1 450.0 ms"));

        const Bytes answer = ValuesAnswer(1, 160);
        line.receive(answer);
        QCOMPARE(line.frames.size(), std::size_t(3));
        QCOMPARE(line.frames[2].role, Role::Answer);
        QCOMPARE(line.frames[2].answers, line.frames[0].number);
    }

    void floodStaysBounded()
    {
        Line line;
        QRandomGenerator random(7);
        std::size_t fed = 0;
        for (int chunk = 0; chunk < 2000; ++chunk) {
            Bytes bytes(32);
            for (std::uint8_t& b : bytes)
                b = std::uint8_t(random.bounded(256));
            line.receive(bytes, 32 * CharUs);
            fed += bytes.size();
            std::size_t out = 0;
            for (const Frame& f : line.frames)
                out += f.bytes.size();
            QVERIFY(fed - out <= 2 * FrameSplitter::MaxFrame + 32);
        }
        line.quiet();
        std::size_t out = 0;
        for (const Frame& f : line.frames) {
            QVERIFY(f.bytes.size() <= FrameSplitter::MaxFrame);
            out += f.bytes.size();
        }
        QCOMPARE(out, fed);
    }
};

QTEST_GUILESS_MAIN(TestFrameSplitter)
#include "tst_framesplitter.moc"
