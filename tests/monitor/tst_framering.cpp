#include "monitor/FrameRing.h"

#include <QtTest>

using namespace monitor;

namespace {

// Request n (odd) of 8 bytes, answer n + 1 of 325 bytes, each byte telling its frame.
Frame Numbered(std::uint64_t number)
{
    Frame f;
    f.number = number;
    f.monoUs = std::int64_t(number) * 1000;
    f.wallMs = 1'700'000'000'000 + std::int64_t(number);
    const bool answer = number % 2 == 0;
    f.direction = answer ? Direction::Received : Direction::Sent;
    f.role = answer ? Role::Answer : Role::Request;
    f.checksum = answer && number % 10 == 0 ? Checksum::Bad : Checksum::Good;
    f.bytes.assign(answer ? 325 : 8, std::uint8_t(number));
    if (answer) {
        f.answers = number - 1;
        f.latencyUs = 1000;
    }
    return f;
}

} // namespace

class TestFrameRing : public QObject {
    Q_OBJECT
private slots:
    // Full, the ring keeps the newest frames, each whole, and its memory stops growing.
    void keepsTheNewestWithinItsBound()
    {
        FrameRing ring(1000);
        std::size_t memoryWhenFull = 0;
        for (std::uint64_t n = 1; n <= 10'000; ++n) {
            ring.append(Numbered(n));
            if (n == 1000)
                memoryWhenFull = ring.memoryBytes();
        }
        QCOMPARE(ring.size(), std::size_t(1000));
        QCOMPARE(ring.firstNumber(), std::uint64_t(9001));
        QVERIFY(ring.memoryBytes() <= memoryWhenFull + 2 * 64 * 1024);
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Frame f = ring.at(i);
            const Frame expected = Numbered(9001 + i);
            QCOMPARE(f.number, expected.number);
            QCOMPARE(f.bytes, expected.bytes);
            QCOMPARE(f.role, expected.role);
            QCOMPARE(f.direction, expected.direction);
            QCOMPARE(f.checksum, expected.checksum);
            QCOMPARE(f.monoUs, expected.monoUs);
            QCOMPARE(f.wallMs, expected.wallMs);
            QCOMPARE(f.answers, expected.answers);
            QCOMPARE(f.latencyUs, expected.latencyUs);
            if (f.answers)
                QCOMPARE(f.request, serial::Bytes(8, std::uint8_t(f.answers)));
        }
        QVERIFY(!ring.holds(9000));
        QVERIFY(ring.holds(10'000));
    }

    void requestDroppedBeforeItsAnswer()
    {
        FrameRing ring(1000);
        for (std::uint64_t n = 2; n <= 1001; ++n)
            ring.append(Numbered(n));
        const Frame first = ring.at(0);
        QCOMPARE(first.answers, std::uint64_t(1));
        QVERIFY(first.request.empty());
        QCOMPARE(first.latencyUs, std::int64_t(-1));
    }

    void shrinkingKeepsTheNewest()
    {
        FrameRing ring(5000);
        for (std::uint64_t n = 1; n <= 7000; ++n)
            ring.append(Numbered(n));
        ring.setCapacity(1500);
        QCOMPARE(ring.size(), std::size_t(1500));
        QCOMPARE(ring.at(0).number, std::uint64_t(5501));
        ring.append(Numbered(7001));
        QCOMPARE(ring.size(), std::size_t(1500));
        QCOMPARE(ring.at(1499).bytes, Numbered(7001).bytes);
        ring.setCapacity(1);
        QCOMPARE(ring.capacity(), FrameRing::MinCapacity);
        ring.clear();
        QVERIFY(ring.empty());
        ring.append(Numbered(7002));
        QCOMPARE(ring.at(0).bytes, Numbered(7002).bytes);
    }
};

QTEST_GUILESS_MAIN(TestFrameRing)
#include "tst_framering.moc"
