// The monitor's metrics endpoint end to end: qxcli monitor polls qxsim modules and a real Prometheus
// scrapes it; the series are read back through Prometheus's query API. Also the endpoint itself (404
// for other paths, idle clients dropped, hostile clients bounded) and listen addresses that are taken
// or malformed.

#include "cli/ExitCodes.h"
#include "fleet/MetricsServer.h"
#include "serial/Protocol.h"
#include "sim/ModuleState.h"
#include "support/MonitorProcess.h"
#include "support/MqttBroker.h"
#include "support/ProcessFigures.h"
#include "support/PrometheusServer.h"
#include "support/SimProcess.h"
#include "support/TcpFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// One module on a pseudo-terminal, one behind a device server; the metrics at `listen`.
QString WriteConfig(const QTemporaryDir& dir, int brokerPort, const QString& pty, const QString& tcp, const QString& listen)
{
    return WriteFile(dir.filePath("fleet.ini"),
                     QStringLiteral("[broker]\nport=%1\n[station]\nname=lab\n[spool]\nfile=spool.dat\n"
                                    "[bus1]\nport=%2\nbaud=19200\ninterval_ms=300\ntimeout_ms=100\nretries=0\n"
                                    "m1/address=1\nm1/channels=2\nm1/sensors=4\n"
                                    "[bus2]\nport=%3\nbaud=19200\ninterval_ms=300\ntimeout_ms=100\nretries=0\n"
                                    "m2/address=2\nm2/channels=1\nm2/sensors=2\n"
                                    "[prometheus]\nlisten=%4\n") // line 26
                         .arg(brokerPort).arg(pty, tcp, listen).toUtf8());
}

// The series of a query by one label's value: {"1/3": "22.5"} for address 1, position 3.
std::map<QString, QString> ByLabels(const QJsonArray& result, const QStringList& labels)
{
    std::map<QString, QString> values;
    for (const QJsonValue& series : result) {
        QStringList key;
        for (const QString& label : labels)
            key << series["metric"][label].toString();
        values[key.join('/')] = series["value"][1].toString();
    }
    return values;
}

struct Reply {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

Reply Get(const QString& url)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(5000);
    Reply got{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
              reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
    delete reply;
    return got;
}

qsizetype OpenFiles()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
}

QString Skipped()
{
    if (const QString why = MqttBroker::Unavailable(); !why.isEmpty())
        return why;
    return PrometheusServer::Unavailable();
}

} // namespace

class TestPrometheus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(SimUnavailable().isEmpty(), qPrintable(SimUnavailable()));
        QVERIFY2(QFileInfo(CliProgram()).isExecutable(), "build the targets qxsim and qxcli first");
    }

    // Prometheus scrapes the monitor: temperatures with their labels and values, the fault word as a
    // state, modules, buses and the broker; a module that stops answering is down and its values go.
    void scrapedByPrometheus()
    {
        if (const QString why = Skipped(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir dir;
        MqttBroker broker;
        QVERIFY(broker.start());
        SimProcess busOne, busTwo;
        const QString one = busOne.start(
            SimProgram(), {"--baud", "19200", "--state",
                           WriteFile(dir.filePath("m1.txt"), "address 1\nchannel 1 sensors 4 from 22.00 step 0.5\n"
                                                             "value 1 3 not-wired\nchannel 2 sensors 4 from -1.25 step 0.25\n")});
        const QString two = busTwo.start(SimProgram(), {"--listen", "tcp://127.0.0.1:0", "--baud", "19200", "--state",
                                                        WriteFile(dir.filePath("m2.txt"), "address 2\nchannel 1 sensors 2 from 30.00 step 0\n")});
        QVERIFY(one.startsWith("/dev/") && two.startsWith("tcp://"));
        const QString listen = QStringLiteral("127.0.0.1:%1").arg(ClosedPort());
        MonitorProcess monitor;
        QVERIFY(monitor.start(WriteConfig(dir, broker.port(), one, two, listen)));
        QVERIFY2(monitor.waitForErr("metrics for Prometheus at http://" + listen + "/metrics", 5000), qPrintable(monitor.err()));

        PrometheusServer prometheus;
        QVERIFY2(prometheus.start(listen), qPrintable(prometheus.log()));
        const QStringList sensor{"address", "channel", "position"};
        QTRY_VERIFY_WITH_TIMEOUT(ByLabels(prometheus.query("qx_temperature_celsius"), sensor).size() == 9, 20'000);
        const std::map<QString, QString> expected{
            {"1/1/1", "22"},    {"1/1/2", "22.5"}, {"1/1/4", "23.5"},   {"1/2/1", "-1.25"}, {"1/2/2", "-1"},
            {"1/2/3", "-0.75"}, {"1/2/4", "-0.5"}, {"2/1/1", "30"}, {"2/1/2", "30"}};
        QCOMPARE(ByLabels(prometheus.query("qx_temperature_celsius"), sensor), expected);
        QCOMPARE(ByLabels(prometheus.query("up"), {"job"}), (std::map<QString, QString>{{"qx", "1"}})); // parsed whole
        const QJsonArray one13 = prometheus.query(R"(qx_temperature_celsius{address="1",channel="1",position="1"})");
        QCOMPARE(one13.size(), 1);
        QCOMPARE(one13[0]["metric"]["station"].toString(), QString("lab"));
        QCOMPARE(one13[0]["metric"]["job"].toString(), QString("qx"));

        QCOMPARE(ByLabels(prometheus.query("qx_sensor_state{channel=\"1\",address=\"1\"}"), {"position", "state"}),
                 (std::map<QString, QString>{{"1/ok", "1"}, {"2/ok", "1"}, {"3/not_wired", "1"}, {"4/ok", "1"}}));
        QCOMPARE(ByLabels(prometheus.query("qx_module_up"), {"address"}),
                 (std::map<QString, QString>{{"1", "1"}, {"2", "1"}}));
        QCOMPARE(ByLabels(prometheus.query("qx_mqtt_connected"), {"station"}), (std::map<QString, QString>{{"lab", "1"}}));
        QCOMPARE(ByLabels(prometheus.query("qx_mqtt_spooled_messages"), {"station"}).size(), std::size_t(1));
        const auto answered = ByLabels(prometheus.query(R"(qx_requests_total{result="answered"})"), {"bus"});
        QCOMPARE(answered.size(), std::size_t(2));
        QVERIFY(answered.at("bus1").toInt() >= 2); // both channels of the first round at least
        QCOMPARE(ByLabels(prometheus.query(R"(qx_requests_total{result="no_answer"})"), {"bus"}).at("bus2"), QString("0"));
        const auto rounds = ByLabels(prometheus.query("qx_bus_poll_seconds_count"), {"bus"});
        QVERIFY(rounds.at("bus1").toInt() >= 1 && rounds.at("bus2").toInt() >= 1);
        // A round of two channels of 4 values at 19200 bit/s: far below a second, far above nothing.
        const QJsonArray average = prometheus.query("qx_bus_poll_seconds_sum{bus=\"bus1\"} / qx_bus_poll_seconds_count{bus=\"bus1\"}");
        QCOMPARE(average.size(), 1);
        const double round = average[0]["value"][1].toString().toDouble();
        QVERIFY2(round > 0.005 && round < 0.5, qPrintable(QString::number(round)));
        // Without a limits file there are no alarms to show.
        QVERIFY(prometheus.query("qx_alarm_active").isEmpty());

        // Scraped without a pause, the buses go on with their rounds (every 300 ms).
        const auto roundsOfBus1 = [&] {
            const QByteArray text = Get("http://" + listen + "/metrics").body;
            const qsizetype at = text.indexOf("qx_bus_poll_seconds_count{bus=\"bus1\"} ");
            return text.mid(at).split('\n').first().split(' ').last().toInt();
        };
        const int roundsBefore = roundsOfBus1();
        QElapsedTimer scraping;
        scraping.start();
        while (scraping.elapsed() < 3000)
            QCOMPARE(Get("http://" + listen + "/metrics").status, 200);
        QVERIFY2(roundsOfBus1() - roundsBefore >= 5, qPrintable(QString::number(roundsOfBus1() - roundsBefore)));

        // Module 2 stops answering: it is down, its values are gone, module 1 goes on.
        ::kill(busTwo.process().processId(), SIGSTOP);
        QTRY_COMPARE_WITH_TIMEOUT(ByLabels(prometheus.query("qx_module_up"), {"address"}),
                                  (std::map<QString, QString>{{"1", "1"}, {"2", "0"}}), 15'000);
        QTRY_VERIFY_WITH_TIMEOUT(prometheus.query(R"(qx_temperature_celsius{address="2"})").isEmpty(), 10'000);
        QCOMPARE(ByLabels(prometheus.query(R"(qx_sensor_state{address="2"})"), {"position", "state"}),
                 (std::map<QString, QString>{{"1/silent", "1"}, {"2/silent", "1"}}));
        QVERIFY(ByLabels(prometheus.query(R"(qx_requests_total{result="no_answer"})"), {"bus"}).at("bus2").toInt() > 0);
        QCOMPARE(ByLabels(prometheus.query(R"(qx_temperature_celsius{address="1"})"), sensor).size(), std::size_t(7));
        ::kill(busTwo.process().processId(), SIGCONT);
        QCOMPARE(monitor.terminate(), int(cli::Success));
    }

    // Once the stored list is read: an info series per position with its serial number, and the alias
    // of sensors.csv (escaped: it is the user's text); a named sensor's offset corrects its temperature
    // and its raw one is shown beside it.
    void identifiesSensors()
    {
        if (const QString why = Skipped(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir dir;
        MqttBroker broker;
        QVERIFY(broker.start());
        SimProcess bus;
        const QString device = bus.start(SimProgram(), {"--baud", "19200", "--state",
                                                        WriteFile(dir.filePath("m1.txt"), "address 1\nchannel 1 sensors 3 from 22.00 step 0.5\n")});
        QVERIFY(device.startsWith("/dev/"));
        QStringList serials;
        for (int k = 0; k < 3; ++k)
            serials << QString::fromStdString(serial::SerialText(sim::GeneratedRom(1, k)));
        WriteFile(dir.filePath("sensors.csv"), serials[0].toLatin1() + ",\"north \"\"wall\"\" \\ 2 m\",-0.30\n"
                                               + serials[2].toLatin1() + ",door,\n");
        const QString listen = QStringLiteral("127.0.0.1:%1").arg(ClosedPort());
        MonitorProcess monitor;
        QVERIFY(monitor.start(WriteFile(dir.filePath("fleet.ini"),
                                        QStringLiteral("[broker]\nport=%1\n[station]\nname=lab\nsensors=sensors.csv\n"
                                                       "[spool]\nfile=spool.dat\n[bus1]\nport=%2\nbaud=19200\ninterval_ms=300\n"
                                                       "timeout_ms=100\nretries=0\nm1/address=1\nm1/channels=1\nm1/sensors=3\n"
                                                       "[prometheus]\nlisten=%3\n")
                                            .arg(broker.port()).arg(device, listen).toUtf8())));
        PrometheusServer prometheus;
        QVERIFY2(prometheus.start(listen), qPrintable(prometheus.log()));
        QTRY_COMPARE_WITH_TIMEOUT(prometheus.query("qx_sensor_info").size(), 3, 20'000);
        const std::map<QString, QString> info{{"1/" + serials[0] + "/north \"wall\" \\ 2 m", "1"},
                                              {"2/" + serials[1] + "/", "1"},
                                              {"3/" + serials[2] + "/door", "1"}};
        QCOMPARE(ByLabels(prometheus.query("qx_sensor_info{address=\"1\",channel=\"1\"}"), {"position", "serial", "alias"}),
                 info);
        // 22.00 - 0.30; the sensor named without an offset reads as it is and has no raw series.
        QTRY_COMPARE_WITH_TIMEOUT(ByLabels(prometheus.query("qx_temperature_celsius"), {"position"}),
                                  (std::map<QString, QString>{{"1", "21.7"}, {"2", "22.5"}, {"3", "23"}}), 10'000);
        QCOMPARE(ByLabels(prometheus.query("qx_temperature_raw_celsius"), {"position"}),
                 (std::map<QString, QString>{{"1", "22"}}));
        QCOMPARE(monitor.terminate(), int(cli::Success));
    }

    // Only GET /metrics answers; a connection that brings no whole request is closed after a while,
    // also when it sends a byte now and then.
    void servesOnlyMetrics()
    {
        fleet::MetricsServer server([] { return QByteArray("qx_module_up{station=\"lab\",address=\"1\"} 1\n"); });
        QString error;
        const quint16 port = ClosedPort();
        QVERIFY2(server.listen(QHostAddress::LocalHost, port, &error), qPrintable(error));
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

        const Reply metrics = Get(base + "/metrics");
        QCOMPARE(metrics.status, 200);
        QVERIFY2(metrics.contentType.startsWith("text/plain; version=0.0.4"), metrics.contentType.constData());
        QCOMPARE(metrics.body, QByteArray("qx_module_up{station=\"lab\",address=\"1\"} 1\n"));
        QCOMPARE(Get(base + "/").status, 404);
        QCOMPARE(Get(base + "/metrics/more").status, 404);
        QCOMPARE(Get(base + "/favicon.ico").status, 404);

        QTcpSocket silent, dribbling;
        silent.connectToHost(QHostAddress::LocalHost, port);
        dribbling.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(silent.waitForConnected(2000) && dribbling.waitForConnected(2000));
        QElapsedTimer clock;
        clock.start();
        // A request that is never finished: one more byte of a header every half second.
        dribbling.write("GET /metrics HTTP/1.1\r\nHost: x\r\nX-Slow: ");
        while (dribbling.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 15'000) {
            dribbling.write("a");
            QTest::qWait(500);
        }
        QCOMPARE(dribbling.state(), QAbstractSocket::UnconnectedState);
        QVERIFY2(clock.elapsed() > fleet::MetricsServer::IdleMs - 1000 && clock.elapsed() < fleet::MetricsServer::IdleMs + 2000,
                 qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, 2000);
        // Still serving.
        QCOMPARE(Get(base + "/metrics").status, 200);
    }

    // What one client sends or leaves unread costs the monitor no more than one request's bound and
    // one answer: a refused request is answered and closed at once, a client that sends more before
    // it has taken its answer is closed, and one that does not take its answer is closed within
    // IdleMs, unwritten bytes and all. Meanwhile a scraper is answered, and the memory and the open
    // files come back.
    void boundsWhatAClientCosts_data()
    {
        QTest::addColumn<QByteArray>("head");    // sent first
        QTest::addColumn<QByteArray>("more");    // then again and again, while the connection lasts
        QTest::addColumn<qint64>("upTo");        // bytes of it at the most
        QTest::addColumn<bool>("reads");         // whether the client reads what it gets
        QTest::addColumn<QByteArray>("answer");  // the status it gets, when it reads
        QTest::addColumn<bool>("atOnce");        // closed before IdleMs, or only by it
        QTest::addColumn<int>("answerBytes");    // what its first request is answered, if it is

        const QByteArray get = "GET /metrics HTTP/1.1\r\nHost: x\r\n";
        QTest::newRow("never-ending chunked body")
            << get + "Transfer-Encoding: chunked\r\n\r\n" << "1000\r\n" + QByteArray(4096, 'a') + "\r\n"
            << std::numeric_limits<qint64>::max() << true << QByteArray("HTTP/1.1 400 ") << true << 100'000;
        QTest::newRow("a body by its length") << get + "Content-Length: 100000000\r\n\r\n" << QByteArray(65536, 'a')
                                              << qint64(100'000'000) << true << QByteArray("HTTP/1.1 400 ") << true << 100'000;
        QByteArray headers = get;
        for (int h = 0; h < 10'000; ++h)
            headers += "X-Header-" + QByteArray::number(h) + ": v\r\n";
        QTest::newRow("10,000 headers") << headers + "\r\n" << QByteArray() << qint64(0) << true
                                        << QByteArray("HTTP/1.1 431 ") << true << 100'000;
        QTest::newRow("one header of 8 MB") << get + "X-Big: " << QByteArray(65536, 'a') << qint64(8 << 20) << true
                                            << QByteArray("HTTP/1.1 431 ") << true << 100'000;
        QTest::newRow("1,000 pipelined requests, never read")
            << QByteArray("GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n").repeated(1000) << QByteArray() << qint64(0) << false
            << QByteArray() << true << 1'000'000;
        // More than the buffers of the loopback hold, so the answer stays unwritten.
        QTest::newRow("an answer never read") << get + "\r\n" << QByteArray() << qint64(0) << false << QByteArray() << false
                                              << 32'000'000;
    }
    void boundsWhatAClientCosts()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, more);
        QFETCH(qint64, upTo);
        QFETCH(bool, reads);
        QFETCH(QByteArray, answer);
        QFETCH(bool, atOnce);
        QFETCH(int, answerBytes);
        // The scraper's answers are small; the client's first request is answered with answerBytes.
        const QByteArray scraped(100'000, 'q'), attacked(answerBytes, 'q');
        int renders = 0;
        fleet::MetricsServer server([&] { return ++renders == 2 ? attacked : scraped; });
        QString error;
        const quint16 port = ClosedPort();
        QVERIFY2(server.listen(QHostAddress::LocalHost, port, &error), qPrintable(error));
        const qsizetype filesBefore = OpenFiles();
        const QString url = QStringLiteral("http://127.0.0.1:%1/metrics").arg(port);
        QCOMPARE(Get(url).body, scraped);
        QTRY_COMPARE_WITH_TIMEOUT(OpenFiles(), filesBefore, 3000);
        const qint64 residentBefore = ResidentKib();

        QTcpSocket client;
        if (!reads) // what it is sent stays in the system's buffers, which then fill
            client.setReadBufferSize(4096);
        client.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(client.waitForConnected(2000));
        QByteArray received;
        connect(&client, &QIODevice::readyRead, &client, [&] {
            if (reads)
                received += client.readAll();
        });
        QTRY_COMPARE_WITH_TIMEOUT(OpenFiles(), filesBefore + 2, 2000); // both ends
        client.write(head);
        QElapsedTimer clock, scraping;
        clock.start();
        if (answerBytes != scraped.size()) // its answer made before the first scrape's
            QTRY_VERIFY_WITH_TIMEOUT(renders >= 2, 2000);
        qint64 sent = 0, residentMost = residentBefore, slowestScrapeMs = 0;
        int scrapes = 1;
        // Until the server's end of the connection is gone (a client that does not read would not
        // see it go); written a little at a time, so that the client's own buffer stays small.
        const auto open = [&] { return OpenFiles() > filesBefore + 1; };
        while (open() && clock.elapsed() < fleet::MetricsServer::IdleMs + 3000) {
            if (!more.isEmpty() && sent < upTo && client.bytesToWrite() < 4 * more.size()) {
                client.write(more);
                sent += more.size();
            }
            if (!scraping.isValid() || scraping.elapsed() > 250) {
                scraping.start();
                const Reply got = Get(url);
                ++scrapes;
                QCOMPARE(got.body, scraped);
                slowestScrapeMs = std::max(slowestScrapeMs, scraping.elapsed());
            }
            residentMost = std::max(residentMost, ResidentKib());
            QTest::qWait(more.isEmpty() ? 20 : 1);
        }
        const qint64 closedAfter = clock.elapsed();
        QVERIFY(!open());
        if (atOnce)
            QVERIFY2(closedAfter < fleet::MetricsServer::IdleMs - 1000, qPrintable(QString::number(closedAfter)));
        else
            QVERIFY2(closedAfter > fleet::MetricsServer::IdleMs - 1000, qPrintable(QString::number(closedAfter)));
        if (!answer.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, 2000);
            QVERIFY2(received.startsWith(answer), received.left(200).constData());
        }
        QVERIFY2(renders - scrapes <= 1, qPrintable(QStringLiteral("%1 answers made for it").arg(renders - scrapes)));
        QCOMPARE(Get(url).body, scraped);
        QVERIFY2(slowestScrapeMs < 1000, qPrintable(QString::number(slowestScrapeMs)));
        // The client's answer in the server's buffer and a copy of it, and a scrape beside them.
        const qint64 allowedKb = 2 * answerBytes / 1000 + 8000;
        QVERIFY2(residentMost - residentBefore < allowedKb,
                 qPrintable(QStringLiteral("%1 KB more").arg(residentMost - residentBefore)));
        client.abort();
        QTRY_COMPARE_WITH_TIMEOUT(OpenFiles(), filesBefore, 3000);
    }

    // The monitor does not start on an address it cannot have, and names the line; --check names a
    // malformed one as a mistake and a taken one as a warning (the running monitor may be holding it).
    void refusesAnAddressItCannotHave_data()
    {
        QTest::addColumn<QString>("listen");  // %1: a port that is taken
        QTest::addColumn<int>("checkStatus"); // of --check
        QTest::addColumn<QString>("message");
        QTest::newRow("taken") << "127.0.0.1:%1" << int(cli::Success) << "line 26: listen 127.0.0.1:%1: ";
        QTest::newRow("malformed") << "127.0.0.1:%1x" << int(cli::BadFile)
                                   << "line 26: listen 127.0.0.1:%1x: needs a port from 1 to 65535";
        QTest::newRow("not an address of this computer") << "192.0.2.1:%1" << int(cli::Success)
                                                          << "line 26: listen 192.0.2.1:%1: ";
    }
    void refusesAnAddressItCannotHave()
    {
        QFETCH(QString, listen);
        QFETCH(int, checkStatus);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        listen = listen.arg(taken.serverPort());
        message = dir.filePath("fleet.ini") + ": " + message.arg(taken.serverPort());
        const QString config = WriteConfig(dir, ClosedPort(), "tcp://127.0.0.1:1", "tcp://127.0.0.1:2", listen);

        QProcess check;
        check.start(CliProgram(), {"monitor", "--config", config, "--check"});
        QVERIFY(check.waitForFinished(10'000));
        const QString checkErr = QString::fromUtf8(check.readAllStandardError());
        QCOMPARE(check.exitCode(), checkStatus);
        QVERIFY2(checkErr.contains(message), qPrintable(checkErr));

        MonitorProcess monitor;
        QVERIFY(monitor.start(config));
        QCOMPARE(monitor.waitForExit(10'000), int(cli::BadFile));
        QVERIFY2(monitor.err().contains(message), qPrintable(monitor.err()));
        QVERIFY(!QFile::exists(dir.filePath("spool.dat"))); // nothing started
    }
};

QTEST_GUILESS_MAIN(TestPrometheus)
#include "tst_prometheus.moc"
