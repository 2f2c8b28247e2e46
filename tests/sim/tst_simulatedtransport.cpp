// The in-process simulated line: opening, answers paced in real time, and what closing and silence do.

#include "sim/SimulatedTransport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QByteArray kReadChannel1 = QByteArray::fromHex("01 03 01 01 00 28 15 E8"); // 40 values, 85-byte answer

QByteArray Joined(const QSignalSpy& spy)
{
    QByteArray all;
    for (const QList<QVariant>& arguments : spy)
        all += arguments.at(0).toByteArray();
    return all;
}

// Runs the event loop for a while. Unlike QTest::qWait, which may sleep through its last stretch on a
// busy machine, this fires every timer that falls due before the end, in order.
void Pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

class TestSimulatedTransport : public QObject {
    Q_OBJECT

private slots:
    void opensAnyPortUnlessToldOtherwise();
    void answersArrivePacedAtTheLineSpeed();
    void closingLosesWhatIsOnTheWire();
    void silenceEndsAnUnfinishedRequest();
};

void TestSimulatedTransport::opensAnyPortUnlessToldOtherwise()
{
    sim::SimulatedTransport line;
    line.setPortState(3, sim::SimulatedTransport::PortState::Absent);
    line.setPortState(4, sim::SimulatedTransport::PortState::InUse);
    QString error;
    QVERIFY(!line.open(3, {9600}, &error));
    QVERIFY(error.contains("COM3"));
    QVERIFY(!line.isOpen());
    QVERIFY(!line.open(4, {9600}, &error));
    QVERIFY(error.contains("in use"));
    QVERIFY(!line.isOpen());
    QVERIFY(line.describePort(3).isEmpty());
    QVERIFY(!line.describePort(25).isEmpty());

    QSignalSpy arrived(&line, &serial::SerialTransport::bytesArrived);
    line.write(kReadChannel1); // closed: goes nowhere
    QVERIFY(line.open(25, {19200}, &error));
    QVERIFY(line.isOpen());
    QTest::qWait(60);
    QVERIFY(arrived.isEmpty());
}

void TestSimulatedTransport::answersArrivePacedAtTheLineSpeed()
{
    sim::SimulatedTransport line;
    QVERIFY(line.open(1, {4800}, nullptr));
    QSignalSpy arrived(&line, &serial::SerialTransport::bytesArrived);
    QElapsedTimer clock;
    clock.start();
    line.write(kReadChannel1);

    qint64 firstChunkMs = -1;
    while (Joined(arrived).size() < 85 && clock.elapsed() < 5000) {
        QTest::qWait(1);
        if (firstChunkMs < 0 && !arrived.isEmpty())
            firstChunkMs = clock.elapsed();
    }
    const qint64 lastChunkMs = clock.elapsed();

    // 8 request bytes out, 10 ms turnaround, 85 answer bytes back, 2.083 ms each at 4800 bit/s.
    const sim::SimulatedModule& module = line.module();
    QByteArray expected = QByteArray::fromHex("01 03 50");
    for (int p = 0; p < 40; ++p) {
        const std::uint16_t raw = module.state().channels[0].values[static_cast<std::size_t>(p)];
        expected.append(char(raw >> 8)).append(char(raw & 0xFF));
    }
    QCOMPARE(Joined(arrived).left(83), expected);
    QCOMPARE(Joined(arrived).size(), 85);
    QVERIFY2(lastChunkMs >= 203, qPrintable(QString::number(lastChunkMs)));
    QVERIFY2(firstChunkMs >= 28, qPrintable(QString::number(firstChunkMs)));
    QVERIFY2(arrived.size() > 1, "the answer came in one piece");
}

void TestSimulatedTransport::closingLosesWhatIsOnTheWire()
{
    sim::SimulatedTransport line;
    QVERIFY(line.open(1, {9600}, nullptr));
    QSignalSpy arrived(&line, &serial::SerialTransport::bytesArrived);
    line.write(kReadChannel1);
    line.close();
    QVERIFY(line.open(1, {9600}, nullptr));
    QTest::qWait(150);
    QVERIFY(arrived.isEmpty());
}

void TestSimulatedTransport::silenceEndsAnUnfinishedRequest()
{
    sim::SimulatedTransport line;
    QVERIFY(line.open(1, {19200}, nullptr));
    QSignalSpy arrived(&line, &serial::SerialTransport::bytesArrived);
    // The start of a 15-byte write request: without the pause ending it, the next request's 8 bytes
    // would only go to complete it.
    line.write(QByteArray::fromHex("01 22 0C 01 05 28"));
    Pause(20);
    line.write(kReadChannel1);
    QTRY_COMPARE(Joined(arrived).size(), 85);
    QTest::qWait(30);
    QCOMPARE(Joined(arrived).size(), 85);
}

QTEST_GUILESS_MAIN(TestSimulatedTransport)
#include "tst_simulatedtransport.moc"
