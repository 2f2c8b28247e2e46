// tcp://host:port as ports.map, the companion's --port and qxsim's --listen take it: what is accepted,
// and a clear fault for every way of writing it wrong.

#include "serial/NamedLine.h"
#include "serial/TcpEndpoint.h"

#include <QtTest>

using namespace serial;

Q_DECLARE_METATYPE(serial::EndpointFault)

class TestTcpEndpoint : public QObject {
    Q_OBJECT
private slots:
    void accepted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("written"); // how text() writes it back
        QTest::newRow("IPv4") << "tcp://192.168.1.50:4001" << "192.168.1.50" << 4001 << "tcp://192.168.1.50:4001";
        QTest::newRow("host name") << "tcp://bus-2.plant.example:502" << "bus-2.plant.example" << 502
                                   << "tcp://bus-2.plant.example:502";
        QTest::newRow("IPv6 in brackets") << "tcp://[fe80::1]:4001" << "fe80::1" << 4001 << "tcp://[fe80::1]:4001";
        QTest::newRow("IPv6 loopback") << "tcp://[::1]:65535" << "::1" << 65535 << "tcp://[::1]:65535";
        QTest::newRow("scheme in capitals") << "TCP://localhost:1" << "localhost" << 1 << "tcp://localhost:1";
    }
    void accepted()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, written);
        QVERIFY(NamesTcpEndpoint(text));
        const ParsedEndpoint parsed = ParseTcpEndpoint(text);
        QVERIFY(parsed.endpoint);
        QCOMPARE(parsed.endpoint->host, host);
        QCOMPARE(int(parsed.endpoint->port), port);
        QCOMPARE(parsed.endpoint->text(), written);
        QCOMPARE(*ParseTcpEndpoint(written).endpoint, *parsed.endpoint);
        QCOMPARE(LineNameProblem(text), QString());
    }

    void refused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<serial::EndpointFault>("fault");
        QTest::newRow("scheme only") << "tcp://" << EndpointFault::NoHost;
        QTest::newRow("port without host") << "tcp://:502" << EndpointFault::NoHost;
        QTest::newRow("no port") << "tcp://host" << EndpointFault::NoPort;
        QTest::newRow("colon without port") << "tcp://host:" << EndpointFault::NoPort;
        QTest::newRow("IPv6 without port") << "tcp://[::1]" << EndpointFault::NoPort;
        QTest::newRow("port 0") << "tcp://host:0" << EndpointFault::BadPort;
        QTest::newRow("port 99999") << "tcp://host:99999" << EndpointFault::BadPort;
        QTest::newRow("port 65536") << "tcp://host:65536" << EndpointFault::BadPort;
        QTest::newRow("port not a number") << "tcp://host:http" << EndpointFault::BadPort;
        QTest::newRow("negative port") << "tcp://host:-1" << EndpointFault::BadPort;
        QTest::newRow("a path after the port") << "tcp://host:502/bus" << EndpointFault::BadPort;
        QTest::newRow("space inside") << "tcp://host :502" << EndpointFault::Spaces;
        QTest::newRow("space after") << "tcp://host:502 " << EndpointFault::Spaces;
        QTest::newRow("tab") << "tcp://\thost:502" << EndpointFault::Spaces;
        QTest::newRow("slashes missing") << "tcp:host:502" << EndpointFault::NotTcp;
        QTest::newRow("IPv6 without brackets") << "tcp://fe80::1:502" << EndpointFault::BadHost;
        QTest::newRow("bracket left open") << "tcp://[fe80::1:502" << EndpointFault::BadHost;
        QTest::newRow("IPv4 in brackets") << "tcp://[10.0.0.1]:502" << EndpointFault::BadHost;
        QTest::newRow("user part") << "tcp://admin@host:502" << EndpointFault::BadHost;
    }
    void refused()
    {
        QFETCH(QString, text);
        QFETCH(serial::EndpointFault, fault);
        QVERIFY(NamesTcpEndpoint(text));
        const ParsedEndpoint parsed = ParseTcpEndpoint(text);
        QVERIFY(!parsed.endpoint);
        QCOMPARE(parsed.fault, fault);
        QVERIFY(!EndpointFaultText(fault, Wording::Chinese).isEmpty());
        QCOMPARE(LineNameProblem(text), EndpointFaultText(fault, Wording::English));
    }

    // Only a listener may ask for any free port.
    void portZeroForListeners()
    {
        const ParsedEndpoint parsed = ParseTcpEndpoint("tcp://127.0.0.1:0", PortZero::AnyFreePort);
        QVERIFY(parsed.endpoint);
        QCOMPARE(int(parsed.endpoint->port), 0);
        QCOMPARE(ParseTcpEndpoint("tcp://127.0.0.1:99999", PortZero::AnyFreePort).fault, EndpointFault::BadPort);
    }

    // What the rest of a port text names: numbers of the list, devices, endpoints.
    void otherLineNames()
    {
        QCOMPARE(PortNumberOf("COM4"), std::optional<int>(4));
        QCOMPARE(PortNumberOf("7"), std::optional<int>(7));
        QCOMPARE(PortNumberOf("/dev/ttyUSB0"), std::nullopt);
        QCOMPARE(PortNumberOf("tcp://host:4"), std::nullopt);
        QVERIFY(!NamesTcpEndpoint("/dev/ttyUSB0"));
        QVERIFY(LineNameProblem("COM26").contains("1 to 25"));
        QCOMPARE(LineNameProblem("/dev/ttyUSB0"), QString());
    }
};

QTEST_GUILESS_MAIN(TestTcpEndpoint)
#include "tst_tcpendpoint.moc"
