// The monitor's configuration: a complete file read into its settings, and files with mistakes
// refused with the line of each mistake.

#include "core/Language.h"
#include "fleet/FleetConfig.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace fleet;

namespace {

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text);
    return file.fileName();
}

// Three buses' worth of everything the reader knows, lines numbered for the error cases below.
const QByteArray Good = "; site: cold store\n"          // 1
                        "[broker]\n"                    // 2
                        "host = broker.example\n"       // 3
                        "port=8883\n"                   // 4
                        "user=qx\n"                     // 5
                        "password_file=secret\n"        // 6
                        "tls_ca=ca.pem\n"               // 7
                        "[station]\n"                   // 8
                        "name=cold-store_1\n"           // 9
                        "[spool]\n"                     // 10
                        "file=spool/readings.dat\n"     // 11
                        "max_bytes=200000\n"            // 12
                        "[bus1]\n"                      // 13
                        "port=/dev/ttyUSB0\n"           // 14
                        "baud=19200\n"                  // 15
                        "interval_ms=5000\n"            // 16
                        "timeout_ms=300\n"              // 17
                        "retries=1\n"                   // 18
                        "module1/address=1\n"           // 19
                        "module1/channels=10\n"         // 20
                        "module1/sensors=40\n"          // 21
                        "module2/address=2\n"           // 22
                        "module2/channels=4\n"          // 23
                        "module2/sensors=160\n"         // 24
                        "[bus2]\n"                      // 25
                        "port=tcp://192.168.1.50:4001\n" // 26
                        "a/address=3\n"                 // 27
                        "[bus3]\n"                      // 28
                        "port=COM4\n"                   // 29
                        "cold/address=4\n"              // 30
                        "cold/channels=1\n"             // 31
                        "cold/sensors=8\n";             // 32

} // namespace

class TestFleetConfig : public QObject {
    Q_OBJECT
    const std::unique_ptr<QTranslator> m_english = core::LoadCompanionTranslator();

private slots:
    // The texts checked are the companion's, in English.
    void initTestCase() { QVERIFY(QCoreApplication::installTranslator(m_english.get())); }
    void readsEverything()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("spool"));
        Write(dir, "secret", "s3cret, with a comma\n");
        Write(dir, "ca.pem", "-----BEGIN CERTIFICATE-----\n");
        // bus2's module lacks channels and sensors: fixed below, so the rest can be read.
        QByteArray text = Good;
        text.replace("a/address=3\n", "a/address=3\na/channels=2\na/sensors=1\n");
        text.replace("name=cold-store_1\n", "name=cold-store_1\nlimits=spool/../limits.ini\n");
        const ConfigReading r = ReadFleetConfig(Write(dir, "fleet.ini", text));
        QVERIFY2(r.config, qPrintable(r.errors.join('\n')));
        const FleetConfig& c = *r.config;

        QCOMPARE(c.broker.host, QString("broker.example"));
        QCOMPARE(c.broker.port, 8883);
        QCOMPARE(c.broker.user, QString("qx"));
        QCOMPARE(c.broker.password, QString("s3cret, with a comma"));
        QVERIFY(c.broker.tls);
        QCOMPARE(c.broker.tlsCaFile, dir.filePath("ca.pem"));
        QCOMPARE(c.broker.clientId, QString("qx-cold-store_1"));
        QCOMPARE(c.station, QString("cold-store_1"));
        QCOMPARE(c.spoolFile, dir.filePath("spool/readings.dat"));
        QCOMPARE(c.spoolMaxBytes, qint64(200000));
        QCOMPARE(c.limitsFile, dir.filePath("limits.ini")); // read by the monitor, which runs on without it

        QCOMPARE(c.buses.size(), std::size_t(3));
        const BusSettings& bus1 = c.buses[0];
        QCOMPARE(bus1.name, QString("bus1"));
        QCOMPARE(bus1.port, QString("/dev/ttyUSB0"));
        QCOMPARE(bus1.baudRate, 19200);
        QCOMPARE(bus1.intervalMs, 5000);
        QCOMPARE(bus1.timeoutMs, 300);
        QCOMPARE(bus1.retries, 1);
        QCOMPARE(bus1.modules.size(), std::size_t(2));
        QCOMPARE(bus1.modules[1].address, 2);
        QCOMPARE(bus1.modules[1].channels, 4);
        QCOMPARE(bus1.modules[1].sensors, 160);
        // Defaults where the file says nothing.
        QCOMPARE(c.buses[1].baudRate, 9600);
        QCOMPARE(c.buses[1].intervalMs, 10000);
        QCOMPARE(c.buses[1].port, QString("tcp://192.168.1.50:4001"));
        QCOMPARE(c.buses[2].modules[0].sensors, 8);
        QVERIFY(!c.prometheus.enabled); // neither without its section
        QVERIFY(!c.homeAssistant.discovery);
    }

    // Each row changes the good file; every error names its line.
    void refusesMistakes_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QStringList>("errors"); // parts of the messages, in order

        QTest::newRow("value out of range") << QByteArray("baud=19200") << QByteArray("baud=115200")
                                            << QStringList{"line 15: baud must be", "line 27: a needs a/channels and a/sensors"};
        QTest::newRow("not a number, unknown key")
            << QByteArray("retries=1\n") << QByteArray("retries=one\nspeed=9600\n")
            << QStringList{"line 18: retries needs a whole number from 0 to 10, not 'one'", "line 19: [bus1] has no key speed",
                           "line 28: a needs a/channels and a/sensors"};
        QTest::newRow("garbage line, duplicate key")
            << QByteArray("user=qx\n") << QByteArray("user qx\nport=1884\n")
            << QStringList{"line 5: 'user qx' is neither", "line 6: port is given twice (first on line 4)", "line 28"};
        QTest::newRow("address used twice in the station")
            << QByteArray("cold/address=4") << QByteArray("cold/address=2")
            << QStringList{"line 27: a needs a/channels and a/sensors", "line 30: address 2 is already a module on line 22"};
        QTest::newRow("same port on two buses")
            << QByteArray("port=COM4") << QByteArray("port=/dev/ttyUSB0")
            << QStringList{"line 27", "line 29: port /dev/ttyUSB0 is already a bus on line 14"};
        QTest::newRow("tcp port without its number")
            << QByteArray("port=tcp://192.168.1.50:4001") << QByteArray("port=tcp://192.168.1.50")
            << QStringList{"line 26: port tcp://192.168.1.50: the port number is missing", "line 27"};
        QTest::newRow("bus without modules")
            << QByteArray("a/address=3\n") << QByteArray("retries=0\n") << QStringList{"line 25: [bus2] has no modules"};
        QTest::newRow("station name that would break topics")
            << QByteArray("name=cold-store_1") << QByteArray("name=cold/store")
            << QStringList{"line 9: the station name 'cold/store'", "line 27"};
        QTest::newRow("missing section and files")
            << QByteArray("[spool]\nfile=spool/readings.dat\n") << QByteArray("[spol]\nfile=x\n")
            << QStringList{"no [spool] section", "line 6: password_file:", "line 7: tls_ca:", "line 10: unknown section [spol]",
                           "line 27"};
        QTest::newRow("limits without a file name")
            << QByteArray("name=cold-store_1\n") << QByteArray("name=cold-store_1\nlimits=\n")
            << QStringList{"line 10: limits needs a file name", "line 28"};
        QTest::newRow("key before any section")
            << QByteArray("; site: cold store\n") << QByteArray("station=x\n")
            << QStringList{"line 1: 'station' stands before any [section]", "line 27"};
        QTest::newRow("password twice")
            << QByteArray("user=qx\n") << QByteArray("user=qx\npassword=a\n")
            << QStringList{"line 7: password and password_file exclude each other", "line 28"};
        // A terminal would act on them: clear the screen, ring, change colours.
        QTest::newRow("control bytes, shown escaped")
            << QByteArray("user=qx\n") << QByteArray("user qx\x1b[2J\x07\n")
            << QStringList{"line 5: 'user qx\\x1b[2J\\x07' is neither", "line 27"};
        QTest::newRow("metrics address malformed")
            << QByteArray("cold/sensors=8\n") << QByteArray("cold/sensors=8\n[prometheus]\nlisten=127.0.0.1:96o3\n")
            << QStringList{"line 27", "line 34: listen 127.0.0.1:96o3: needs a port from 1 to 65535"};
        QTest::newRow("discovery of positions no module has")
            << QByteArray("cold/sensors=8\n")
            << QByteArray("cold/sensors=8\n[homeassistant]\ndiscovery=yes\nprefix=ha/\npositions=4:1:9 7:1 4:1:x\n")
            << QStringList{"line 27", "line 35: prefix 'ha/' needs topic levels",
                           "line 36: positions: '4:1:9' is outside module 4's channels 1 to 1 and positions 1 to 8",
                           "line 36: positions: '7:1': no module has the address 7",
                           "line 36: positions: '4:1:x' is not ADDRESS:CHANNEL:POSITION"};
        QTest::newRow("host with control bytes")
            << QByteArray("host = broker.example") << QByteArray("host = bro\x1bker")
            << QStringList{"line 3: host needs a name or an address, not 'bro\\x1bker'", "line 27"};
    }
    void refusesMistakes()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QStringList, errors);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("spool"));
        if (QByteArray(QTest::currentDataTag()) != "missing section and files") {
            Write(dir, "secret", "pw\n");
            Write(dir, "ca.pem", "pem\n");
        }
        QByteArray text = Good;
        QVERIFY(text.contains(from));
        text.replace(from, to);
        const QString path = Write(dir, "fleet.ini", text);

        const ConfigReading r = ReadFleetConfig(path);
        QVERIFY(!r.config);
        QVERIFY2(r.errors.size() == errors.size(), qPrintable(r.errors.join('\n')));
        for (qsizetype i = 0; i < errors.size(); ++i) {
            QVERIFY2(r.errors[i].startsWith(path + ": "), qPrintable(r.errors[i]));
            QVERIFY2(r.errors[i].contains(errors[i]), qPrintable(r.errors.join('\n')));
        }
    }

    // A file of junk: a screenful of errors at most, none with a raw control character.
    void junkIsNotEchoed()
    {
        QTemporaryDir dir;
        QRandomGenerator random(2760);
        QByteArray junk(50'000, Qt::Uninitialized);
        for (char& b : junk)
            b = char(random.bounded(256));
        const ConfigReading r = ReadFleetConfig(Write(dir, "fleet.ini", junk));
        QVERIFY(!r.config);
        QVERIFY2(r.errors.size() <= 21, qPrintable(QString::number(r.errors.size())));
        QVERIFY(r.errors.last().endsWith(" more"));
        for (const QString& error : r.errors)
            QVERIFY2(std::ranges::none_of(error, [](QChar c) { return c.category() == QChar::Other_Control; }),
                     qPrintable(error.toUtf8().toPercentEncoding()));
    }

    // A password that every user of the computer can read is worth a warning, not a refusal.
    void warnsOfAReadablePasswordFile_data()
    {
        QTest::addColumn<int>("permissions");
        QTest::addColumn<bool>("warned");
        QTest::newRow("owner only") << int(QFile::ReadOwner | QFile::WriteOwner) << false;
        QTest::newRow("group too") << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup) << false;
        QTest::newRow("everyone") << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther) << true;
    }
    void warnsOfAReadablePasswordFile()
    {
#ifndef Q_OS_UNIX
        QSKIP("the permissions of other systems are not read");
#endif
        QFETCH(int, permissions);
        QFETCH(bool, warned);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("spool"));
        Write(dir, "ca.pem", "pem\n");
        QVERIFY(QFile::setPermissions(Write(dir, "secret", "pw\n"), QFile::Permissions(permissions)));
        QByteArray text = Good;
        text.replace("a/address=3\n", "a/address=3\na/channels=2\na/sensors=1\n");
        text.replace("name=cold-store_1\n", "name=cold-store_1\nlimits=spool/../limits.ini\n");
        const ConfigReading r = ReadFleetConfig(Write(dir, "fleet.ini", text));
        QVERIFY2(r.config, qPrintable(r.errors.join('\n')));
        QCOMPARE(r.warnings.size(), warned ? 1 : 0);
        if (warned)
            QVERIFY2(r.warnings[0].contains("line 6: password_file: " + dir.filePath("secret") + " can be read by every user"),
                     qPrintable(r.warnings[0]));
    }

    // The metrics endpoint and Home Assistant's discovery, read with the rest.
    void readsMetricsAndDiscovery()
    {
        QTemporaryDir dir;
        const ConfigReading r = ReadFleetConfig(Write(dir, "fleet.ini",
            "[broker]\n[station]\nname=lab\n[spool]\nfile=spool.dat\n"
            "[bus1]\nport=/dev/ttyUSB0\nm/address=3\nm/channels=2\nm/sensors=40\n"
            "[prometheus]\nlisten=0.0.0.0:9603\n"
            "[homeassistant]\ndiscovery=true\nprefix=site/ha\npositions=\"3:1:7, 3:2:39-40 3:1:7 all\"\n"));
        QVERIFY2(r.config, qPrintable(r.errors.join('\n')));
        const FleetConfig& c = *r.config;
        QVERIFY(c.prometheus.enabled);
        QCOMPARE(c.prometheus.address, QHostAddress(QHostAddress::AnyIPv4));
        QCOMPARE(c.prometheus.port, quint16(9603));
        QCOMPARE(c.prometheus.endpoint, QString("0.0.0.0:9603"));
        QCOMPARE(c.prometheus.origin, dir.filePath("fleet.ini") + ": line 12");
        QVERIFY(c.homeAssistant.discovery);
        QCOMPARE(c.homeAssistant.prefix, QString("site/ha"));
        const std::set<std::array<int, 3>> positions{{3, 1, 7}, {3, 2, 39}, {3, 2, 40}};
        QCOMPARE(c.homeAssistant.enabledPositions, positions);
        QVERIFY(c.homeAssistant.allPositions);

        const ConfigReading plain = ReadFleetConfig(Write(dir, "plain.ini",
            "[broker]\n[station]\nname=lab\n[spool]\nfile=spool.dat\n[bus1]\nport=COM1\nm/address=3\n"
            "m/channels=2\nm/sensors=4\n[homeassistant]\npositions=3:2\n[prometheus]\nlisten=[::1]:80\n"));
        QVERIFY2(plain.config, qPrintable(plain.errors.join('\n')));
        QCOMPARE(plain.config->prometheus.endpoint, QString("[::1]:80"));
        QVERIFY(!plain.config->homeAssistant.discovery);
        QCOMPARE(plain.config->homeAssistant.prefix, QString("homeassistant"));
        QCOMPARE(plain.config->homeAssistant.enabledPositions.size(), std::size_t(4)); // the whole channel
        QVERIFY(!plain.config->homeAssistant.allPositions);
    }

    void parsesListenAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address"); // empty: refused
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("problem");
        QTest::newRow("IPv4") << "127.0.0.1:9603" << "127.0.0.1" << 9603 << "";
        QTest::newRow("only the port: loopback") << "9603" << "127.0.0.1" << 9603 << "";
        QTest::newRow("every interface") << "0.0.0.0:80" << "0.0.0.0" << 80 << "";
        QTest::newRow("IPv6 in brackets") << "[::1]:9603" << "::1" << 9603 << "";
        QTest::newRow("localhost") << "localhost:9603" << "127.0.0.1" << 9603 << "";
        QTest::newRow("no port") << "127.0.0.1" << "" << 0 << "needs a port";
        QTest::newRow("port 0") << "127.0.0.1:0" << "" << 0 << "needs a port";
        QTest::newRow("port too large") << "127.0.0.1:65536" << "" << 0 << "needs a port";
        QTest::newRow("IPv6 without brackets") << "::1:9603" << "" << 0 << "in brackets";
        QTest::newRow("host name") << "metrics.example:9603" << "" << 0 << "'metrics.example' is no IP address";
        QTest::newRow("empty host") << ":9603" << "" << 0 << "'' is no IP address";
    }
    void parsesListenAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(QString, problem);
        QString why;
        const auto parsed = ParseListenAddress(text, &why);
        if (address.isEmpty()) {
            QVERIFY(!parsed);
            QVERIFY2(why.contains(problem), qPrintable(why));
            return;
        }
        QVERIFY2(parsed, qPrintable(why));
        QCOMPARE(parsed->first, QHostAddress(address));
        QCOMPARE(int(parsed->second), port);
    }

    void missingFile()
    {
        const ConfigReading r = ReadFleetConfig("/nonexistent/fleet.ini");
        QVERIFY(!r.config);
        QCOMPARE(r.errors.size(), 1);
        QVERIFY(r.errors[0].startsWith("/nonexistent/fleet.ini: cannot read"));
    }
};

QTEST_GUILESS_MAIN(TestFleetConfig)
#include "tst_fleetconfig.moc"
