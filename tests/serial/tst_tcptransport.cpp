// The bus through a serial device server: the simulated module served over TCP in this process, and
// loopback servers that refuse, never take the call, stay silent, hang up mid-answer or trickle.

#include "serial/ModuleClient.h"
#include "serial/NamedLine.h"
#include "serial/PortTransport.h"
#include "serial/SerialControl.h"
#include "serial/TcpTransport.h"
#include "sim/ModuleLink.h"
#include "sim/ModuleServer.h"
#include "support/TcpFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace serial;

namespace {

// Channel 1, positions 1 to 4, from address 1, and the answer a module gives to it.
const Request Reading = MeasurementRequest(1, 3, 1, 1, 4);

QByteArray ReadingAnswer()
{
    Bytes answer{0x01, 0x03, 0x08, 0x08, 0x02, 0x08, 0x03, 0xBA, 0xD2, 0xB4, 0x92};
    AppendCrc(answer);
    return QByteArray(reinterpret_cast<const char*>(answer.data()), qsizetype(answer.size()));
}

TcpEndpoint Loopback(quint16 port)
{
    return {QStringLiteral("127.0.0.1"), port};
}

void WritePortMap(const QTemporaryDir& folder, const QString& content)
{
    QFile map(folder.filePath("ports.map"));
    QVERIFY(map.open(QIODevice::WriteOnly));
    map.write(content.toUtf8());
}

} // namespace

class TestTcpTransport : public QObject {
    Q_OBJECT
private slots:
    // However the endpoint is named, the module's answers come back whole; requests leave at once.
    void reachesTheModule_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("endpoint") << "endpoint";
        QTest::newRow("companion's port text") << "named";
        QTest::newRow("port number in ports.map") << "number";
    }
    void reachesTheModule()
    {
        QFETCH(QString, how);
        sim::SimulatedModule module(sim::DefaultState());
        module.setBaudRate(115200);
        sim::ModuleLink link(module);
        sim::ModuleServer server(link);
        QString error;
        QVERIFY2(server.listen({"127.0.0.1", 0}, &error), qPrintable(error));
        const TcpEndpoint endpoint = server.endpoint();

        QTemporaryDir folder;
        std::unique_ptr<SerialTransport> line;
        if (how == "endpoint") {
            auto tcp = std::make_unique<TcpTransport>();
            QVERIFY2(tcp->openEndpoint(endpoint, &error), qPrintable(error));
            QCOMPARE(tcp->describePort(0), endpoint.text());
            line = std::move(tcp);
        } else if (how == "named") {
            line = OpenNamedLine(endpoint.text(), {}, &error);
        } else {
            WritePortMap(folder, QStringLiteral("3,\"%1\"\r\n").arg(endpoint.text()));
            auto port = std::make_unique<PortTransport>(folder.filePath("ports.map"));
            QCOMPARE(port->describePort(3), endpoint.text());
            QVERIFY2(port->open(3, {9600}, &error), qPrintable(error));
            line = std::move(port);
        }
        QVERIFY2(line && line->isOpen(), qPrintable(error));
        QCOMPARE(line->findChild<QTcpSocket*>()->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);

        serial::ModuleClient client(*line, {500, 0, 19200});
        const serial::Exchange reading = client.exchange(MeasurementRequest(1, 3, 9, 1, 4));
        QCOMPARE(reading.result, serial::ExchangeResult::Answered);
        QCOMPARE(reading.answer.size(), std::size_t(13));
        QCOMPARE(reading.answer[7], std::uint8_t(0xFD)); // position 3 of channel 9: -5.25 °C
        QCOMPARE(reading.answer[8], std::uint8_t(0xF3));
        QCOMPARE(client.exchange(ReadAddressRequest()).result, serial::ExchangeResult::Answered);
    }

    void connectFailures_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("says");
        QTest::newRow("refused") << "127.0.0.1" << "拒绝了连接";
        QTest::newRow("name not found") << "no-such-host.invalid" << "找不到主机 no-such-host.invalid";
        QTest::newRow("timed out") << "stalled" << "超时";
    }
    void connectFailures()
    {
        QFETCH(QString, host);
        QFETCH(QString, says);
        StalledListener stalled;
        TcpEndpoint endpoint{host, ClosedPort()};
        if (host == "stalled")
            endpoint = Loopback(stalled.port());
        TcpTransport line;
        line.setConnectTimeout(300);
        QString error;
        QVERIFY(!line.openEndpoint(endpoint, &error));
        QVERIFY2(error.contains(says), qPrintable(error));
        QVERIFY(!line.isOpen());

        // The companion's way says the same, and gives no line.
        QString named;
        QVERIFY(!OpenNamedLine(endpoint.text(), {{9600}, {}, 300}, &named));
        QCOMPARE(named, error);
    }

    // Connecting handles events; a second open meanwhile, of any port, is refused and leaves the
    // first to finish.
    void secondOpenWhileConnecting()
    {
        StalledListener stalled;
        QTemporaryDir folder;
        WritePortMap(folder, QStringLiteral("1,\"tcp://127.0.0.1:%1\"\r\n2,\"/dev/null\"\r\n").arg(stalled.port()));
        PortTransport port(folder.filePath("ports.map"));
        port.tcp().setConnectTimeout(400);
        QString second;
        bool secondOpened = true;
        QTimer::singleShot(50, &port, [&] { secondOpened = port.open(2, {9600}, &second); });
        QString first;
        QVERIFY(!port.open(1, {9600}, &first));
        QVERIFY(!secondOpened);
        QVERIFY2(second.contains("正在连接"), qPrintable(second));
        QVERIFY2(first.contains("超时"), qPrintable(first));
        QVERIFY(!port.isOpen());
    }

    // Servers that misbehave, and what the companion's client makes of them.
    void misbehavingServers_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<serial::ExchangeResult>("result");
        QTest::addColumn<bool>("stillOpen");
        QTest::newRow("accepts, never answers") << "silent" << serial::ExchangeResult::NoAnswer << true;
        QTest::newRow("closes in the middle of an answer") << "hangs up" << serial::ExchangeResult::LineLost << false;
        QTest::newRow("trickles a byte at a time") << "trickles" << serial::ExchangeResult::Answered << true;
    }
    void misbehavingServers()
    {
        QFETCH(QString, server);
        QFETCH(serial::ExchangeResult, result);
        QFETCH(bool, stillOpen);
        QByteArray received;
        ScriptedServer peer([&](QTcpSocket& client, const QByteArray& request) {
            received += request;
            if (server == "hangs up") {
                client.write(ReadingAnswer().left(5));
                client.disconnectFromHost();
            } else if (server == "trickles") {
                ScriptedServer::Trickle(client, ReadingAnswer(), 5);
            }
        });
        TcpTransport line;
        QString error;
        QVERIFY2(line.openEndpoint(Loopback(peer.port()), &error), qPrintable(error));
        QSignalSpy lost(&line, &SerialTransport::lineLost);
        QSignalSpy chunks(&line, &SerialTransport::bytesArrived);

        serial::ModuleClient client(line, {300, 0, 9600});
        const serial::Exchange exchange = client.exchange(Reading);
        QCOMPARE(exchange.result, result);
        QCOMPARE(received, QByteArray(reinterpret_cast<const char*>(Reading.frame.data()), 8));
        QCOMPARE(line.isOpen(), stillOpen);
        QCOMPARE(lost.count(), stillOpen ? 0 : 1);
        if (server == "hangs up") {
            // What came before the hang-up was delivered, then the loss, and the client says it.
            QCOMPARE(chunks.count(), 1);
            QVERIFY2(exchange.problem.contains("已断开"), qPrintable(exchange.problem));
            QCOMPARE(client.exchange(Reading).result, serial::ExchangeResult::LineLost);
        }
        if (server == "trickles") {
            QVERIFY2(chunks.count() > 1, qPrintable(QString::number(chunks.count())));
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(exchange.answer.data()), 13), ReadingAnswer());
        }
    }

    // A device server that drops the connection is an unplugged adapter to the serial control: a lost
    // line event, the port closed, and reopening works once the server is back.
    void droppedConnectionIsALostLine()
    {
        ScriptedServer peer([](QTcpSocket&, const QByteArray&) {});
        auto* line = new TcpTransport;
        SerialControl comm(line);
        QSignalSpy lost(&comm, &SerialControl::LineLost);
        line->setEndpoint(Loopback(peer.port()));
        QVERIFY(comm.setPortOpen(true));
        QVERIFY(comm.PortOpen());
        comm.Output(Reading.frame); // lets the server know its client
        QTRY_VERIFY(peer.client());
        peer.client()->disconnectFromHost();
        QTRY_COMPARE(lost.count(), 1);
        QCOMPARE(comm.CommEvent(), SerialControl::ComEvLineLost);
        QVERIFY(!comm.PortOpen());
        QVERIFY2(lost.at(0).at(0).toString().contains(line->endpoint().text()), qPrintable(lost.at(0).at(0).toString()));
        QVERIFY(comm.setPortOpen(true));
        QVERIFY(comm.PortOpen());
    }
};

QTEST_GUILESS_MAIN(TestTcpTransport)
#include "tst_tcptransport.moc"
