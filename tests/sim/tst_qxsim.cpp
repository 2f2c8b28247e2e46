// qxsim end to end over a real pseudo-terminal: an independent MODBUS client (mbpoll) reads the module,
// the tool's own requests go through a serial port and over TCP, and the program starts, refuses and
// stops cleanly.

#include "serial/Frame.h"
#include "sim/ModuleState.h"
#include "sim/SimulatedModule.h"
#include "support/SimProcess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSerialPort>
#include <QTcpSocket>
#include <QStandardPaths>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {

QByteArray Exchange(QIODevice& port, const QByteArray& request, int answerLength)
{
    port.write(request);
    port.waitForBytesWritten(1000);
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (answer.size() < answerLength && clock.elapsed() < 3000) {
        if (port.bytesAvailable() > 0 || port.waitForReadyRead(50))
            answer += port.readAll();
    }
    return answer;
}

QByteArray Frame(const char* hexWithoutCrc)
{
    const QByteArray bytes = QByteArray::fromHex(hexWithoutCrc);
    serial::Bytes frame(bytes.begin(), bytes.end());
    serial::AppendCrc(frame);
    return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
}

} // namespace

class TestQxsim : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void mbpollReadsTheModule_data();
    void mbpollReadsTheModule();
    void mbpollSeesExceptionsAndFaults_data();
    void mbpollSeesExceptionsAndFaults();
    void servesTheToolsOwnRequests();
    void servesOneTcpClientAtATime();
    void stopsCleanlyOnSignals_data();
    void stopsCleanlyOnSignals();
    void refusesBadOptions_data();
    void refusesBadOptions();

private:
    QString m_mbpoll;
};

void TestQxsim::initTestCase()
{
#ifndef Q_OS_UNIX
    QSKIP("qxsim serves a pseudo-terminal only on POSIX systems");
#endif
    const QString sim = qEnvironmentVariable("QXTOOL_SIM");
    QVERIFY2(!sim.isEmpty(), "QXTOOL_SIM is not set; run the tests through ctest");
    QVERIFY2(QFileInfo(sim).isExecutable(), qPrintable(sim + " is missing: build the target qxsim first"));
    m_mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
}

void TestQxsim::mbpollReadsTheModule_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<QString>("table"); // mbpoll -t: 4 holding registers (fn 3), 3 input registers (fn 4)
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");

    QTest::newRow("channel 1, fn 3, 19200") << 19200 << "4:hex" << 1 << 1 << 10;
    QTest::newRow("channel 2 with a fault code, fn 4") << 9600 << "3:hex" << 2 << 5 << 4;
    QTest::newRow("channel 9, negative, 40 values, 4800") << 4800 << "4:hex" << 9 << 1 << 40;
    QTest::newRow("channel 10, unwired tail") << 19200 << "4:hex" << 10 << 1 << 3;
}

void TestQxsim::mbpollReadsTheModule()
{
    if (m_mbpoll.isEmpty())
        QSKIP("mbpoll is not installed (Debian package mbpoll); the independent client check needs it");
    QFETCH(int, baud);
    QFETCH(QString, table);
    QFETCH(int, channel);
    QFETCH(int, start);
    QFETCH(int, count);

    SimProcess sim;
    const QString device = sim.start(SimProgram(), {"--baud", QString::number(baud)});
    QVERIFY2(device.startsWith("/dev/"), qPrintable(device));

    // -0: the reference is the PDU register address, channel x 256 + position.
    const int reference = channel * 256 + start;
    QProcess mbpoll;
    mbpoll.start(m_mbpoll, {"-m", "rtu", "-b", QString::number(baud), "-P", "none", "-a", "1", "-t", table, "-r",
                            QString::number(reference), "-c", QString::number(count), "-1", "-0", "-o", "2", device});
    QVERIFY(mbpoll.waitForFinished(10000));
    const QString output = QString::fromLocal8Bit(mbpoll.readAllStandardOutput());
    QVERIFY2(mbpoll.exitCode() == 0, qPrintable(output + mbpoll.readAllStandardError()));

    const sim::ModuleState state = sim::DefaultState();
    const sim::Channel& expected = state.channels[static_cast<std::size_t>(channel - 1)];
    for (int k = 0; k < count; ++k) {
        const std::uint16_t raw = expected.values[static_cast<std::size_t>(start - 1 + k)];
        const QString hex = QString::number(raw, 16).toUpper().rightJustified(4, '0');
        const QString line = QStringLiteral("[%1]: \t0x%2").arg(reference + k).arg(hex);
        QVERIFY2(output.contains(line), qPrintable(line + " missing in:\n" + output));
    }
}

void TestQxsim::mbpollSeesExceptionsAndFaults_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<int>("reference");
    QTest::addColumn<QString>("error");

    QTest::newRow("channel 11") << QStringList() << 11 * 256 + 1 << "Illegal data address";
    QTest::newRow("past position 160") << QStringList() << 256 + 160 << "Illegal data address";
    QTest::newRow("exception fault") << QStringList{"--fault", "exception:4"} << 257
                                     << "Slave device or server failure";
    QTest::newRow("bad checksum") << QStringList{"--fault", "bad-crc"} << 257 << "Invalid CRC";
    QTest::newRow("no answer") << QStringList{"--fault", "no-answer"} << 257 << "timed out";
    QTest::newRow("too late") << QStringList{"--fault", "late:600"} << 257 << "timed out";
}

void TestQxsim::mbpollSeesExceptionsAndFaults()
{
    if (m_mbpoll.isEmpty())
        QSKIP("mbpoll is not installed (Debian package mbpoll); the independent client check needs it");
    QFETCH(QStringList, simArguments);
    QFETCH(int, reference);
    QFETCH(QString, error);

    SimProcess sim;
    const QString device = sim.start(SimProgram(), simArguments << "--baud" << "19200");
    QVERIFY2(device.startsWith("/dev/"), qPrintable(device));
    QProcess mbpoll;
    mbpoll.start(m_mbpoll, {"-m", "rtu", "-b", "19200", "-P", "none", "-a", "1", "-t", "4", "-r",
                            QString::number(reference), "-c", "2", "-1", "-0", "-o", "0.3", device});
    QVERIFY(mbpoll.waitForFinished(10000));
    const QString errors = QString::fromLocal8Bit(mbpoll.readAllStandardError());
    QVERIFY(mbpoll.exitCode() != 0);
    QVERIFY2(errors.contains(error), qPrintable(errors));
}

void TestQxsim::servesTheToolsOwnRequests()
{
    SimProcess sim;
    const QString device = sim.start(SimProgram(), {"--baud", "4800", "--fault", "stray:2", "--fault-once"});
    QVERIFY2(device.startsWith("/dev/"), qPrintable(device));
    QSerialPort port(device);
    port.setBaudRate(4800);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));

    // The one-shot fault puts two stray bytes before the first answer only.
    const QByteArray readIn = Exchange(port, Frame("01 22 01 0A 03 04"), 15);
    const sim::Rom rom = sim::GeneratedRom(10, 0);
    QCOMPARE(readIn.left(5), QByteArray::fromHex("FF FF 01 22 08"));
    QCOMPARE(readIn.mid(5, 8), QByteArray(reinterpret_cast<const char*>(rom.data()), 8));
    QVERIFY(serial::HasValidCrc(std::span(reinterpret_cast<const std::uint8_t*>(readIn.constData()) + 2, 13)));

    // The sensor read in is now stored at position 3; the answer comes paced at 4800 bit/s.
    QElapsedTimer clock;
    clock.start();
    const QByteArray stored = Exchange(port, Frame("01 22 02 0A 00 04"), 37);
    QVERIFY2(clock.elapsed() >= 10 + 37 * 10 * 1000 / 4800, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(stored.size(), 37);
    QCOMPARE(stored.left(3), QByteArray::fromHex("01 22 20"));
    QCOMPARE(stored.mid(3, 16), QByteArray(16, '\0'));
    QCOMPARE(stored.mid(19, 8), QByteArray(reinterpret_cast<const char*>(rom.data()), 8));

    // The search's trailing zero byte does not disturb the next request.
    QCOMPARE(Exchange(port, Frame("01 06 0C 09 01 02") + QByteArray(1, '\0'), 7).left(5),
             QByteArray::fromHex("01 06 02 28 01"));
    QCOMPARE(Exchange(port, Frame("FA 25 02 00 00 01"), 7), Frame("01 25 02 01 00"));
}

// Like the one bus behind a device server: the client served gets the answers (and the faults), the
// next one's requests wait until the first has gone.
void TestQxsim::servesOneTcpClientAtATime()
{
    SimProcess sim;
    const QString endpoint = sim.start(SimProgram(), {"--listen", "tcp://127.0.0.1:0", "--baud", "19200", "--fault",
                                                      "stray:2", "--fault-once"});
    QVERIFY2(endpoint.startsWith("tcp://127.0.0.1:"), qPrintable(endpoint));
    const quint16 port = endpoint.section(':', -1).toUShort();
    QVERIFY(port != 0);
    const QByteArray request = Frame("FA 25 02 00 00 01");
    const QByteArray answer = Frame("01 25 02 01 00");

    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(first.waitForConnected(3000));
    QCOMPARE(Exchange(first, request, 9), QByteArray(2, '\xFF') + answer);

    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(second.waitForConnected(3000));
    second.write(request);
    QVERIFY(!second.waitForReadyRead(300));
    QCOMPARE(Exchange(first, request, 7), answer);

    first.disconnectFromHost();
    QVERIFY(second.waitForReadyRead(3000));
    QByteArray late = second.readAll();
    while (late.size() < answer.size() && second.waitForReadyRead(1000))
        late += second.readAll();
    QCOMPARE(late, answer);
}

void TestQxsim::stopsCleanlyOnSignals_data()
{
    QTest::addColumn<int>("signal");
#ifdef Q_OS_UNIX
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
#endif
}

void TestQxsim::stopsCleanlyOnSignals()
{
#ifdef Q_OS_UNIX
    QFETCH(int, signal);
    SimProcess sim;
    const QString device = sim.start(SimProgram(), {});
    QVERIFY2(device.startsWith("/dev/"), qPrintable(device));
    QVERIFY(QFile::exists(device));
    ::kill(static_cast<pid_t>(sim.process().processId()), signal);
    QVERIFY(sim.process().waitForFinished(5000));
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
    QVERIFY2(!QFile::exists(device), "the pseudo-terminal outlived the program");
#endif
}

void TestQxsim::refusesBadOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("missing state file") << QStringList{"--state", "/nonexistent/state.txt"} << "cannot be read";
    QTest::newRow("unknown fault") << QStringList{"--fault", "garble"} << "unknown fault 'garble'";
    QTest::newRow("bad baud") << QStringList{"--baud", "fast"} << "--baud needs";
    QTest::newRow("bad turnaround") << QStringList{"--turnaround", "-5"} << "--turnaround needs";
    QTest::newRow("once without fault") << QStringList{"--fault-once"} << "--fault-once needs --fault";
    QTest::newRow("missing port") << QStringList{"--port", "/dev/nonexistent-port"} << "nonexistent-port";
    QTest::newRow("endpoint without port") << QStringList{"--listen", "tcp://127.0.0.1"}
                                           << "--listen tcp://127.0.0.1: the port number is missing";
    QTest::newRow("endpoint port 99999") << QStringList{"--listen", "tcp://127.0.0.1:99999"} << "from 1 to 65535";
    QTest::newRow("host not found") << QStringList{"--listen", "tcp://no-such-host.invalid:5020"}
                                    << "cannot find the host no-such-host.invalid";
    QTest::newRow("listen and port") << QStringList{"--listen", "tcp://127.0.0.1:0", "--port", "/dev/null"}
                                     << "exclude each other";
}

void TestQxsim::refusesBadOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QProcess process;
    process.start(qEnvironmentVariable("QXTOOL_SIM"), arguments);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(errors.contains(error), qPrintable(errors));
}

QTEST_GUILESS_MAIN(TestQxsim)
#include "tst_qxsim.moc"
