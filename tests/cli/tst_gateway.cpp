// qxcli serve end to end: qxsim on a pseudo-terminal behind the gateway, and clients of both kinds
// over the loopback: raw RTU frames, the companion through tcp://, mbpoll and pymodbus as MODBUS TCP
// clients. A line that is lost and comes back, clients that leave with a request under way. Hostile
// clients (greedy, idle, flooding) beside a well-behaved pymodbus client, which must go on being served.

#include "cli/ExitCodes.h"
#include "cli/Gateway.h"
#include "serial/Protocol.h"
#include "support/GatewayBus.h"
#include "support/ScriptedTransport.h"
#include "support/SimProcess.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

QByteArray ToBytes(const serial::Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

serial::Bytes FromBytes(const QByteArray& bytes)
{
    return serial::Bytes(bytes.begin(), bytes.end());
}

// A MODBUS TCP request: transaction id, protocol id, length, then unit id and PDU.
QByteArray Mbap(quint16 transaction, quint16 protocol, quint16 length, const QByteArray& unitAndPdu)
{
    QByteArray b;
    b.append(char(transaction >> 8)).append(char(transaction)).append(char(protocol >> 8)).append(char(protocol));
    b.append(char(length >> 8)).append(char(length));
    return b + unitAndPdu;
}

QByteArray Pdu(const serial::Request& request)
{
    return ToBytes(request.frame).chopped(2); // the unit id and the PDU, without the checksum
}

// Reads until `count` bytes came or the time is up; all that came.
QByteArray ReadSome(QTcpSocket& socket, qsizetype count, int ms = 3000)
{
    QByteArray got;
    QDeadlineTimer deadline(ms);
    while (got.size() < count && !deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        got += socket.readAll();
    }
    return got;
}

// Whether the other side closes the connection within the time.
bool ClosedByPeer(QTcpSocket& socket, int ms = 3000)
{
    if (socket.state() == QAbstractSocket::UnconnectedState)
        return true;
    return socket.waitForDisconnected(ms);
}

// The module at address 1, four sensors on channel 1 at 20, 21, 22 and 23 °C, behind `qxcli serve`.
struct Bus : GatewayBus {
    explicit Bus(const QStringList& serveOptions = {})
        : GatewayBus("channel 1 sensors 4 from 20.00 step 1.00\n", serveOptions)
    {
    }
};

const serial::Request ChannelOne = serial::MeasurementRequest(1, 3, 1, 1, 4);

// Reads channel 1 through the RTU side and checks the four values.
void ExpectChannelOne(QTcpSocket& socket)
{
    socket.write(ToBytes(ChannelOne.frame));
    const serial::Bytes answer = FromBytes(ReadSome(socket, qsizetype(ChannelOne.answer.length)));
    QVERIFY2(!serial::CheckAnswer(ChannelOne.answer, answer), serial::EchoText(answer).c_str());
    for (std::size_t k = 0; k < 4; ++k)
        QCOMPARE(serial::RegisterAt(answer, k), std::uint16_t(2000 + 100 * k));
}

QString Run(const QString& program, const QStringList& arguments, int* status = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30'000);
    if (status)
        *status = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// The Debian interpreter, which has Debian's pymodbus; empty when it cannot import it.
QString PythonWithPymodbus()
{
    const QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    if (python.isEmpty())
        return {};
    int status = -1;
    Run(python, {"-c", "import pymodbus.client"}, &status);
    return status == 0 ? python : QString();
}

// A well-behaved MODBUS TCP client (pymodbus) reading channel 1 one request after the other for a
// while, beside whatever the test does meanwhile.
class Poller {
public:
    Poller(const QString& python, quint16 port, double seconds)
    {
        m_process.start(python, {SOURCE_DIR "/tests/cli/modbus_client.py", "127.0.0.1", QString::number(port),
                                 QStringLiteral("poll:1:257:4:%1").arg(seconds)});
    }
    // Handles the test's events until the poll is done; its "answers N, errors E, longest gap G ms".
    QString result()
    {
        const QDeadlineTimer deadline(30'000);
        while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(20);
        const QString out = QString::fromUtf8(m_process.readAllStandardOutput() + m_process.readAllStandardError());
        static const QRegularExpression figures("answers (\\d+), errors (\\d+), longest gap (\\d+) ms");
        if (const QRegularExpressionMatch m = figures.match(out); m.hasMatch()) {
            answers = m.captured(1).toInt();
            errors = m.captured(2).toInt();
            longestGapMs = m.captured(3).toInt();
        }
        return out;
    }
    int answers = -1;
    int errors = -1;
    int longestGapMs = -1;

private:
    QProcess m_process;
};

// One client served and gone, so that what the gateway makes once (its threads' wake-up pipes, the
// allocator's arenas) is there before its files and memory are counted.
bool WarmUp(GatewayBus& bus)
{
    auto client = bus.connect(bus.rtuPort);
    client->write(ToBytes(ChannelOne.frame));
    const bool answered = ReadSome(*client, qsizetype(ChannelOne.answer.length)).size() == qsizetype(ChannelOne.answer.length);
    client->disconnectFromHost();
    const bool left = bus.waitForLog(" left");
    QTest::qWait(100);
    return answered && left;
}

// Waits, handling events, until the gateway holds this many file descriptors again.
bool OpenFilesSettle(GatewayBus& bus, int count, int ms = 5000)
{
    const QDeadlineTimer deadline(ms);
    while (bus.openFiles() != count && !deadline.hasExpired())
        QTest::qWait(20);
    return bus.openFiles() == count;
}

// The gateway's log lines about one client, by the port it connected from.
QStringList LinesAbout(const QString& log, quint16 port)
{
    const QString name = QStringLiteral("client 127.0.0.1:%1 ").arg(port);
    QStringList lines;
    for (const QString& line : log.split('\n'))
        if (line.contains(name))
            lines << line;
    return lines;
}

// What the gateway's resident memory may grow by under a hostile load: its buffers are bounded. (Two
// million answers left unbounded in one pass took 23 MB more.)
constexpr qint64 MemoryLeewayKib = 4 * 1024;

} // namespace

class TestGateway : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (const QString why = SimUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void clientsOfBothKindsShareTheBus()
    {
        Bus bus;
        QVERIFY(bus.up());

        auto raw = bus.connect(bus.rtuPort);
        ExpectChannelOne(*raw);

        const QString table = Run(CliProgram(), {"-p", QStringLiteral("tcp://127.0.0.1:%1").arg(bus.rtuPort), "-f", "csv",
                                                 "read", "-c", "1", "-n", "4"});
        QVERIFY2(table.contains("20.00") && table.contains("23.00"), qPrintable(table));

        if (QStandardPaths::findExecutable("mbpoll").isEmpty())
            QSKIP("mbpoll is not installed (scripts/install-deps.sh)");
        // Register c x 256 + p is channel c, position p.
        const QString polled = Run("mbpoll", {"-m", "tcp", "-p", QString::number(bus.modbusPort), "-a", "1", "-t", "4",
                                              "-0", "-1", "-r", "257", "-c", "4", "127.0.0.1"});
        for (const char* line : {"[257]: \t2000", "[258]: \t2100", "[259]: \t2200", "[260]: \t2300"})
            QVERIFY2(polled.contains(line), qPrintable(polled));

        QString log;
        QCOMPARE(bus.stop(&log), int(cli::Success));
        QVERIFY2(log.contains("requests 3, answers 3, timeouts 0, refused 0"), qPrintable(log));
        QCOMPARE(log.count(" connected ("), 3);
        QCOMPARE(log.count(" left"), 2); // the raw client was still there
    }

    void eachAnswerGoesToItsClient()
    {
        Bus bus;
        QVERIFY(bus.up());
        auto rtu = bus.connect(bus.rtuPort);
        auto modbus = bus.connect(bus.modbusPort);
        const serial::Request third = serial::MeasurementRequest(1, 3, 1, 3, 1);
        // Sent together: the gateway queues them, one on the bus after the other.
        rtu->write(ToBytes(third.frame));
        modbus->write(Mbap(0x1234, 0, 6, Pdu(ChannelOne)));
        rtu->flush();
        modbus->flush();

        const serial::Bytes answer = FromBytes(ReadSome(*rtu, qsizetype(third.answer.length)));
        QVERIFY(!serial::CheckAnswer(third.answer, answer));
        QCOMPARE(serial::RegisterAt(answer, 0), std::uint16_t(2200));

        const QByteArray mbap = ReadSome(*modbus, 7 + 2 + 8);
        QCOMPARE(mbap.toHex(' '), QByteArray("12 34 00 00 00 0b 01 03 08 07 d0 08 34 08 98 08 fc"));
        // Nothing else came to either.
        QVERIFY(ReadSome(*rtu, 1, 300).isEmpty());
        QVERIFY(ReadSome(*modbus, 1, 300).isEmpty());
    }

    void malformedRequestsNeverReachTheBus_data()
    {
        QTest::addColumn<bool>("modbusTcp");
        QTest::addColumn<QByteArray>("request");
        QByteArray badChecksum = ToBytes(ChannelOne.frame);
        badChecksum[7] = char(badChecksum[7] ^ 0x55);
        QTest::newRow("bad checksum") << false << badChecksum;
        QTest::newRow("unknown function") << false << QByteArray::fromHex("01 41 00 00 00 01 00 00");
        QTest::newRow("protocol id 1") << true << Mbap(7, 1, 6, Pdu(ChannelOne));
        QTest::newRow("MBAP length longer than the read") << true << Mbap(7, 0, 8, Pdu(ChannelOne) + QByteArray(2, 0));
        QTest::newRow("MBAP length 300") << true << Mbap(7, 0, 300, Pdu(ChannelOne));
    }
    void malformedRequestsNeverReachTheBus()
    {
        QFETCH(bool, modbusTcp);
        QFETCH(QByteArray, request);
        Bus bus;
        QVERIFY(bus.up());
        auto bystander = bus.connect(bus.rtuPort);
        auto offender = bus.connect(modbusTcp ? bus.modbusPort : bus.rtuPort);
        offender->write(request);
        QVERIFY(ClosedByPeer(*offender));
        ExpectChannelOne(*bystander);

        QString log;
        QCOMPARE(bus.stop(&log), int(cli::Success));
        QVERIFY2(log.contains("requests 1, answers 1, timeouts 0, refused 1"), qPrintable(log));
        QVERIFY2(log.contains(" dropped: "), qPrintable(log));
    }

    void readOnlyRefusesAnAddressChange_data()
    {
        QTest::addColumn<bool>("modbusTcp");
        QTest::newRow("RTU") << false;
        QTest::newRow("MODBUS TCP") << true;
    }
    void readOnlyRefusesAnAddressChange()
    {
        QFETCH(bool, modbusTcp);
        Bus bus({"--read-only"});
        QVERIFY(bus.up());
        auto client = bus.connect(modbusTcp ? bus.modbusPort : bus.rtuPort);
        const serial::Request change = serial::ChangeAddressRequest(1, 12);
        client->write(modbusTcp ? Mbap(9, 0, 6, Pdu(change)) : ToBytes(change.frame));
        const QByteArray refusal = ReadSome(*client, modbusTcp ? 9 : 5);
        QCOMPARE(refusal.right(modbusTcp ? 3 : 5).left(3).toHex(' '), QByteArray("01 86 01"));
        if (modbusTcp)
            QCOMPARE(refusal.left(6).toHex(' '), QByteArray("00 09 00 00 00 03"));

        // The module still has address 1.
        auto reader = bus.connect(bus.rtuPort);
        ExpectChannelOne(*reader);
        QString log;
        QCOMPARE(bus.stop(&log), int(cli::Success));
        QVERIFY2(log.contains("requests 1, answers 1, timeouts 0, refused 1"), qPrintable(log));
    }

    void aSilentAddressTimesOut()
    {
        Bus bus;
        QVERIFY(bus.up());
        auto modbus = bus.connect(bus.modbusPort);
        auto rtu = bus.connect(bus.rtuPort);
        modbus->write(Mbap(0xBEEF, 0, 6, Pdu(serial::MeasurementRequest(7, 3, 1, 1, 4))));
        QCOMPARE(ReadSome(*modbus, 9).toHex(' '), QByteArray("be ef 00 00 00 03 07 83 0b"));

        // The RTU side gets nothing, and the next request goes on.
        rtu->write(ToBytes(serial::MeasurementRequest(7, 3, 1, 1, 4).frame));
        QVERIFY(ReadSome(*rtu, 1, 600).isEmpty());
        ExpectChannelOne(*rtu);
        QString log;
        QCOMPARE(bus.stop(&log), int(cli::Success));
        QVERIFY2(log.contains("requests 3, answers 1, timeouts 2, refused 0"), qPrintable(log));
    }

    void clientsBeyondTheLimitAreRefused()
    {
        Bus bus({"--max-clients", "1"});
        QVERIFY(bus.up());
        auto first = bus.connect(bus.rtuPort);
        auto second = bus.connect(bus.modbusPort);
        QVERIFY(ClosedByPeer(*second));
        ExpectChannelOne(*first);
        QString log;
        bus.stop(&log);
        QVERIFY2(log.contains(" refused: 1 clients already"), qPrintable(log));
    }

    void countersOnRequest()
    {
        Bus bus;
        QVERIFY(bus.up());
        auto client = bus.connect(bus.rtuPort);
        ExpectChannelOne(*client);
        if (!bus.askForCounters())
            QSKIP("no SIGUSR1 here");
        QVERIFY2(bus.waitForLog("requests 1, answers 1, timeouts 0, refused 0"), qPrintable(bus.log()));
        // It goes on serving.
        ExpectChannelOne(*client);
        QString log;
        QCOMPARE(bus.stop(&log), int(cli::Success));
        QVERIFY2(log.contains("requests 2, answers 2, timeouts 0, refused 0"), qPrintable(log));
    }

    void pymodbusReadsThroughTheGateway()
    {
        const QString python = PythonWithPymodbus();
        if (python.isEmpty())
            QSKIP("python3-pymodbus and python3-serial-asyncio are not installed (scripts/install-deps.sh)");
        Bus bus({"--read-only"});
        QVERIFY(bus.up());
        int status = -1;
        const QString out = Run(python, {SOURCE_DIR "/tests/cli/modbus_client.py", "127.0.0.1",
                                         QString::number(bus.modbusPort), "read:1:257:4", "write:1:257:1,2",
                                         "read:7:257:1", "read:1:514:1"},
                                &status);
        QCOMPARE(status, 0);
        // Read-only refuses the write with illegal function, a silent unit is a target that failed to
        // respond, and channel 2, which has no sensors, reads as the module's "not wired" code.
        QCOMPARE(out.split('\n', Qt::SkipEmptyParts),
                 QStringList({"2000 2100 2200 2300", "exception 1", "exception 11", QString::number(0xBAD2)}));
        QString log;
        QCOMPARE(bus.stop(&log), int(cli::Success));
        QVERIFY2(log.contains("requests 3, answers 2, timeouts 1, refused 1"), qPrintable(log));
    }

    void readOnlyPassesTheAddressRead()
    {
        Bus bus({"--read-only"});
        QVERIFY(bus.up());
        auto client = bus.connect(bus.rtuPort);
        const serial::Request read = serial::ReadAddressRequest();
        client->write(ToBytes(read.frame));
        const serial::Bytes answer = FromBytes(ReadSome(*client, qsizetype(read.answer.length)));
        QVERIFY2(!serial::CheckAnswer(read.answer, answer), serial::EchoText(answer).c_str());
        QCOMPARE(answer[0], std::uint8_t(1));
    }

    // A module answers the wildcard under its own address; a MODBUS TCP client is answered under the
    // unit id it asked, as its clients check. The RTU side gets the answer as it came.
    void aWildcardAnswerKeepsTheUnitAsked()
    {
        Bus bus;
        QVERIFY(bus.up());
        auto modbus = bus.connect(bus.modbusPort);
        const serial::Request wildcard = serial::MeasurementRequest(serial::WildcardAddress, 3, 1, 1, 4);
        modbus->write(Mbap(0x0A0B, 0, 6, Pdu(wildcard)));
        QCOMPARE(ReadSome(*modbus, 17).left(9).toHex(' '), QByteArray("0a 0b 00 00 00 0b fa 03 08"));
        auto rtu = bus.connect(bus.rtuPort);
        rtu->write(ToBytes(wildcard.frame));
        QCOMPARE(ReadSome(*rtu, qsizetype(wildcard.answer.length)).left(3).toHex(' '), QByteArray("01 03 08"));
    }

    // The client goes before its answer comes, with another request of its own still waiting: the
    // answer goes nowhere, the waiting request is dropped, and the next client is served.
    void aClientLeavingMidRequestDoesNotWedgeTheBus_data()
    {
        QTest::addColumn<bool>("modbusTcp");
        QTest::newRow("RTU") << false;
        QTest::newRow("MODBUS TCP") << true;
    }
    void aClientLeavingMidRequestDoesNotWedgeTheBus()
    {
        QFETCH(bool, modbusTcp);
        Bus bus;
        QVERIFY(bus.up());
        auto leaver = bus.connect(modbusTcp ? bus.modbusPort : bus.rtuPort);
        const serial::Request silent = serial::MeasurementRequest(7, 3, 1, 1, 4);
        leaver->write(modbusTcp ? Mbap(1, 0, 6, Pdu(silent)) + Mbap(2, 0, 6, Pdu(ChannelOne))
                                : ToBytes(silent.frame) + ToBytes(ChannelOne.frame));
        QVERIFY(leaver->waitForBytesWritten(3000));
        leaver->disconnectFromHost();
        QVERIFY(bus.waitForLog(" left"));

        auto stayer = bus.connect(bus.rtuPort);
        ExpectChannelOne(*stayer);
        QVERIFY(ReadSome(*stayer, 1, 400).isEmpty());
        QString log;
        QCOMPARE(bus.stop(&log), int(cli::Success));
        QVERIFY2(log.contains("requests 2, answers 1, timeouts 1, refused 0"), qPrintable(log));
    }

    // The module's line goes away: every client is disconnected, newcomers are refused, and when the
    // line is back under its name the gateway serves again.
    void aLostLineIsOpenedAgain()
    {
        Bus bus;
        QVERIFY(bus.up());
        auto rtu = bus.connect(bus.rtuPort);
        auto modbus = bus.connect(bus.modbusPort);
        ExpectChannelOne(*rtu);

        bus.loseLine();
        QVERIFY(ClosedByPeer(*rtu));
        QVERIFY(ClosedByPeer(*modbus));
        QVERIFY2(bus.waitForLog("every client disconnected, trying the port again every 2 s"), qPrintable(bus.log()));
        auto meanwhile = bus.connect(bus.rtuPort);
        QVERIFY(ClosedByPeer(*meanwhile));
        QVERIFY2(bus.waitForLog("refused: the line is lost"), qPrintable(bus.log()));
        QVERIFY2(bus.waitForLog("cannot open "), qPrintable(bus.log()));

        QVERIFY(bus.restoreLine());
        QVERIFY2(bus.waitForLog("is back, serving again", 10'000), qPrintable(bus.log()));
        QCOMPARE(bus.log().count("cannot open "), 1); // the same failure again is not news
        auto again = bus.connect(bus.rtuPort);
        ExpectChannelOne(*again);
        QString log;
        QCOMPARE(bus.stop(&log), int(cli::Success));
        QVERIFY2(log.contains("requests 2, answers 2, timeouts 0, refused 0"), qPrintable(log));
    }

    // Other traffic on the line, never the answer asked for, keeps coming faster than the timeout:
    // the request still ends, with its exception, and the bus goes on.
    void aChatteringLineStillEndsTheRequest()
    {
        ScriptedTransport line;
        QString error;
        QVERIFY(line.open(1, {9600}, &error));
        cli::Gateway gateway({300, 9600, false, 4});
        gateway.setLine(&line);
        QVERIFY2(gateway.listen(cli::Gateway::Dialect::ModbusTcp, {"127.0.0.1", 0}, &error), qPrintable(error));
        QTimer chatter;
        connect(&chatter, &QTimer::timeout, &line, [&line] { line.feed(QByteArray::fromHex("0903")); });
        chatter.start(50);

        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, quint16(QUrl(gateway.endpointText(cli::Gateway::Dialect::ModbusTcp)).port()));
        QTRY_VERIFY(client.state() == QAbstractSocket::ConnectedState);
        client.write(Mbap(0x0102, 0, 6, Pdu(serial::MeasurementRequest(7, 3, 1, 1, 4))));
        QByteArray got;
        QTRY_VERIFY_WITH_TIMEOUT((got += client.readAll()).size() >= 9, 3000);
        QCOMPARE(got.toHex(' '), QByteArray("01 02 00 00 00 03 07 83 0b"));
        QCOMPARE(gateway.counters().timeouts, quint64(1));
    }

    // A client asking for 125 values 20 times a second, far more than the 9600 bit/s line carries,
    // is served in turn with the others: the well-behaved client waits for one of its exchanges at
    // most, never for its backlog, which waits unread in its own connection.
    void aGreedyClientWaitsItsTurn_data()
    {
        QTest::addColumn<bool>("modbusTcp");
        QTest::newRow("MODBUS TCP") << true;
        QTest::newRow("RTU over TCP") << false;
    }
    void aGreedyClientWaitsItsTurn()
    {
        QFETCH(bool, modbusTcp);
        const QString python = PythonWithPymodbus();
        if (python.isEmpty())
            QSKIP("python3-pymodbus is not installed (scripts/install-deps.sh)");
        Bus bus;
        QVERIFY(bus.up());
        QVERIFY(WarmUp(bus));
        const int filesBefore = bus.openFiles();
        const qint64 memoryBefore = bus.residentKib();

        auto greedy = bus.connect(modbusTcp ? bus.modbusPort : bus.rtuPort);
        const serial::Request most = serial::MeasurementRequest(1, 3, 1, 1, 125);
        qint64 greedyBytes = 0;
        connect(greedy.get(), &QTcpSocket::readyRead, this, [&] { greedyBytes += greedy->readAll().size(); });
        QTimer asking;
        quint16 transaction = 0;
        connect(&asking, &QTimer::timeout, this, [&] {
            greedy->write(modbusTcp ? Mbap(++transaction, 0, 6, Pdu(most)) : ToBytes(most.frame));
        });
        asking.start(50);

        Poller poller(python, bus.modbusPort, 3);
        const QString out = poller.result();
        asking.stop();
        QCOMPARE(poller.errors, 0);
        QVERIFY2(poller.longestGapMs >= 0 && poller.longestGapMs < 1000, qPrintable(out));
        QVERIFY2(poller.answers >= 5, qPrintable(out));
        QVERIFY(greedyBytes >= qint64(most.answer.length)); // served too, in its turn

        greedy->disconnectFromHost();
        QVERIFY2(OpenFilesSettle(bus, filesBefore), qPrintable(bus.log()));
        QVERIFY(bus.residentKib() < memoryBefore + MemoryLeewayKib);
    }

    // Clients that hold a place and send nothing, or half a request: when every place is taken the one
    // idle longest gives way to a newcomer, and each is dropped once its idle time is up, said once.
    void idleClientsGiveWayAndAreDropped()
    {
        const QString python = PythonWithPymodbus();
        if (python.isEmpty())
            QSKIP("python3-pymodbus is not installed (scripts/install-deps.sh)");
        Bus bus({"--max-clients", "4", "--idle-timeout", "2500"});
        QVERIFY(bus.up());
        QVERIFY(WarmUp(bus));
        const int filesBefore = bus.openFiles();
        const qint64 memoryBefore = bus.residentKib();
        std::vector<std::unique_ptr<QTcpSocket>> squatters;
        std::vector<quint16> squatterPorts;
        for (int k = 0; k < 4; ++k) {
            squatters.push_back(bus.connect(k % 2 ? bus.modbusPort : bus.rtuPort));
            squatterPorts.push_back(squatters.back()->localPort());
            if (k < 2) // half a request
                squatters.back()->write(k % 2 ? Mbap(1, 0, 6, Pdu(ChannelOne)).left(5) : ToBytes(ChannelOne.frame).left(4));
            squatters.back()->flush();
        }
        QVERIFY(bus.waitForLog("connected (MODBUS TCP)"));
        QTest::qWait(cli::GiveWayAfterMs + 100);

        Poller poller(python, bus.modbusPort, 2.5);
        QVERIFY(bus.waitForLog(", its place given to "));
        auto newcomer = bus.connect(bus.rtuPort);
        ExpectChannelOne(*newcomer);
        newcomer->disconnectFromHost();
        const QString out = poller.result();
        QCOMPARE(poller.errors, 0);
        QVERIFY2(poller.longestGapMs >= 0 && poller.longestGapMs < 1000, qPrintable(out));

        for (auto& squatter : squatters)
            QVERIFY(ClosedByPeer(*squatter));
        QVERIFY2(OpenFilesSettle(bus, filesBefore), qPrintable(bus.log()));
        QVERIFY(bus.residentKib() < memoryBefore + MemoryLeewayKib);
        const QString log = bus.log();
        QStringList gaveWay, timedOut;
        for (const quint16 port : squatterPorts) {
            const QStringList lines = LinesAbout(log, port);
            QCOMPARE(lines.filter(" dropped: ").size(), 1);
            QCOMPARE(lines.filter(" left").size(), 0);
            (lines.filter(", its place given to 127.0.0.1:").isEmpty() ? timedOut : gaveWay) << lines.last();
        }
        QCOMPARE(gaveWay.size(), 2); // to the poller and to the newcomer
        QCOMPARE(timedOut.filter(" dropped: no whole request in 2.5 s").size(), 2);
        QVERIFY2(!log.contains(" refused: "), qPrintable(log));
    }

    // Requests the gateway answers itself (a function the module does not know), two million in one
    // burst: worked a bounded number per turn while the others are served. A flooder that reads
    // its answers gets them all; one that does not is no longer read and, its time up, dropped.
    void aFloodIsWorkedInTurns_data()
    {
        QTest::addColumn<bool>("readsAnswers");
        QTest::newRow("answers read") << true;
        QTest::newRow("answers never read") << false;
    }
    void aFloodIsWorkedInTurns()
    {
        QFETCH(bool, readsAnswers);
        const QString python = PythonWithPymodbus();
        if (python.isEmpty())
            QSKIP("python3-pymodbus is not installed (scripts/install-deps.sh)");
        Bus bus({"--idle-timeout", "1500"});
        QVERIFY(bus.up());
        QVERIFY(WarmUp(bus));
        const int filesBefore = bus.openFiles();
        const qint64 memoryBefore = bus.residentKib();

        Poller poller(python, bus.modbusPort, 3);
        QTest::qWait(300);
        auto flooder = bus.connect(bus.modbusPort);
        const quint16 flooderPort = flooder->localPort();
        constexpr int Requests = 2'000'000;
        QByteArray flood;
        for (int k = 0; k < Requests; ++k)
            flood += Mbap(quint16(k), 0, 2, QByteArray::fromHex("0141"));
        qint64 answered = 0;
        if (readsAnswers)
            connect(flooder.get(), &QTcpSocket::readyRead, this, [&] {
                answered += flooder->readAll().size();
                if (answered == qint64(Requests) * 9)
                    flooder->disconnectFromHost();
            });
        else
            flooder->setReadBufferSize(1); // what the gateway sends stays in the network's buffers
        flooder->write(flood);
        qint64 mostMemory = 0;
        QTimer sampling;
        connect(&sampling, &QTimer::timeout, this, [&] { mostMemory = std::max(mostMemory, bus.residentKib()); });
        sampling.start(50);

        const QString out = poller.result();
        QCOMPARE(poller.errors, 0);
        QVERIFY2(poller.longestGapMs >= 0 && poller.longestGapMs < 1000, qPrintable(out));
        if (readsAnswers) {
            QTRY_COMPARE_WITH_TIMEOUT(answered, qint64(Requests) * 9, 20'000);
        } else {
            QVERIFY2(bus.waitForLog(" dropped: its answers are not read"), qPrintable(bus.log()));
        }
        QVERIFY2(OpenFilesSettle(bus, filesBefore), qPrintable(bus.log()));
        sampling.stop();
        QVERIFY2(mostMemory < memoryBefore + MemoryLeewayKib,
                 qPrintable(QStringLiteral("%1 KiB before, %2 KiB at most").arg(memoryBefore).arg(mostMemory)));
        QVERIFY(bus.residentKib() < memoryBefore + MemoryLeewayKib);
        const QStringList lines = LinesAbout(bus.log(), flooderPort);
        QVERIFY2(lines.filter(readsAnswers ? " left" : " dropped: ").size() == 1, qPrintable(bus.log()));
    }

    // A MODBUS TCP read of more values than a MODBUS answer can count is refused as any MODBUS server
    // refuses it, exception 03, and never reaches the bus; the RTU side passes the module's own frames.
    void readCountsOutOfRange_data()
    {
        QTest::addColumn<bool>("modbusTcp");
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("expected"); // the answer's first bytes
        QTest::addColumn<int>("length");          // and its whole length
        QTest::newRow("0 registers") << true << 3 << 0 << QByteArray("00 07 00 00 00 03 01 83 03") << 9;
        QTest::newRow("126 registers") << true << 3 << 126 << QByteArray("00 07 00 00 00 03 01 83 03") << 9;
        QTest::newRow("128 registers") << true << 3 << 128 << QByteArray("00 07 00 00 00 03 01 83 03") << 9;
        QTest::newRow("160 registers") << true << 3 << 160 << QByteArray("00 07 00 00 00 03 01 83 03") << 9;
        QTest::newRow("126 input registers") << true << 4 << 126 << QByteArray("00 07 00 00 00 03 01 84 03") << 9;
        QTest::newRow("1 register") << true << 3 << 1 << QByteArray("00 07 00 00 00 05 01 03 02") << 11;
        QTest::newRow("125 registers") << true << 3 << 125 << QByteArray("00 07 00 00 00 fd 01 03 fa") << 259;
        // The module counts only the low byte of 256.
        QTest::newRow("RTU, 128 registers") << false << 3 << 128 << QByteArray("01 03 00") << 5 + 256;
    }
    void readCountsOutOfRange()
    {
        QFETCH(bool, modbusTcp);
        QFETCH(int, function);
        QFETCH(int, count);
        QFETCH(QByteArray, expected);
        QFETCH(int, length);
        Bus bus;
        QVERIFY(bus.up());
        auto client = bus.connect(modbusTcp ? bus.modbusPort : bus.rtuPort);
        const serial::Request read = serial::MeasurementRequest(1, std::uint8_t(function), 1, 1, std::uint8_t(count));
        client->write(modbusTcp ? Mbap(7, 0, 6, Pdu(read)) : ToBytes(read.frame));
        const QByteArray answer = ReadSome(*client, length);
        QCOMPARE(answer.left(qsizetype(expected.count(' ') + 1)).toHex(' '), expected);
        QCOMPARE(answer.size(), qsizetype(length));
        QVERIFY(ReadSome(*client, 1, 300).isEmpty());
        QString log;
        QCOMPARE(bus.stop(&log), int(cli::Success));
        const bool refused = length == 9;
        QVERIFY2(log.contains(refused ? "requests 0, answers 0, timeouts 0, refused 1" : "requests 1, answers 1, timeouts 0, refused 0"),
                 qPrintable(log));
    }

    void listenEndpointsThatCannotServe_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("message");
        QTest::newRow("no port") << "tcp://127.0.0.1" << "--listen tcp://127.0.0.1: ";
        QTest::newRow("not tcp") << "udp://127.0.0.1:5020" << "--listen udp://127.0.0.1:5020: ";
        QTest::newRow("taken") << "taken" << "cannot listen on tcp://127.0.0.1:";
    }
    void listenEndpointsThatCannotServe()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, message);
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost));
        if (endpoint == "taken")
            endpoint = QStringLiteral("tcp://127.0.0.1:%1").arg(holder.serverPort());
        SimProcess sim;
        const QString device = sim.start(SimProgram(), {});
        int status = -1;
        const QString output = Run(CliProgram(), {"-p", device, "serve", "--listen", endpoint}, &status);
        QCOMPARE(status, int(cli::BadArguments));
        QVERIFY2(output.contains(message), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TestGateway)
#include "tst_gateway.moc"
