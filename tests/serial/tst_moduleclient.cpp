// The request/answer client against the simulated module in this process: the module's faults on
// demand, and what the client makes of each after its retries.

#include "serial/AnswerWait.h"
#include "serial/ModuleClient.h"
#include "sim/SimulatedTransport.h"
#include "support/ScriptedTransport.h"

#include <QSignalSpy>
#include <QtTest>

using namespace serial;

namespace {

const serial::Request kReadChannel1 = serial::MeasurementRequest(1, 3, 1, 1, 40);

} // namespace

Q_DECLARE_METATYPE(serial::Request)

class TestModuleClient : public QObject {
    Q_OBJECT
private slots:
    void faults_data()
    {
        QTest::addColumn<int>("kind"); // sim::FaultKind
        QTest::addColumn<int>("amount");
        QTest::addColumn<bool>("persistent");
        QTest::addColumn<int>("result"); // ExchangeResult
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("problem");

        using K = sim::FaultKind;
        const int answered = int(ExchangeResult::Answered);
        const int bad = int(ExchangeResult::BadAnswer);
        QTest::newRow("none") << int(K::None) << 0 << false << answered << 1 << "";
        QTest::newRow("noise before the answer") << int(K::StrayBytes) << 3 << true << answered << 1 << "";
        QTest::newRow("slow bytes") << int(K::SlowBytes) << 2 << true << answered << 1 << "";
        QTest::newRow("late within the timeout") << int(K::Late) << 100 << true << answered << 1 << "";
        QTest::newRow("one bad checksum") << int(K::BadCrc) << 0 << false << answered << 2 << "";
        QTest::newRow("one lost answer") << int(K::NoAnswer) << 0 << false << answered << 2 << "";
        QTest::newRow("one answer too late") << int(K::Late) << 300 << false << answered << 2 << "";
        QTest::newRow("always a bad checksum") << int(K::BadCrc) << 0 << true << bad << 3 << "checksum";
        QTest::newRow("always cut short") << int(K::Truncated) << 20 << true << bad << 3 << "cut short";
        QTest::newRow("never an answer") << int(K::NoAnswer) << 0 << true << int(ExchangeResult::NoAnswer) << 3
                                         << "no answer within 200 ms";
        QTest::newRow("exception, not retried") << int(K::Exception) << 4 << true << int(ExchangeResult::Refused) << 1
                                                << "exception code 4";
    }
    void faults()
    {
        QFETCH(int, kind);
        QFETCH(int, amount);
        QFETCH(bool, persistent);
        QFETCH(int, result);
        QFETCH(int, attempts);
        QFETCH(QString, problem);

        // Sleeping through the rest of an answer (a poller in its own thread) ends the same way.
        for (const bool sleeping : {false, true}) {
            sim::SimulatedTransport line;
            QVERIFY(line.open(1, {19200}, nullptr));
            line.module().setFault({sim::FaultKind(kind), amount, persistent});
            ModuleClient client(line, {200, 2, 19200, sleeping});
            QSignalSpy retries(&client, &ModuleClient::retrying);

            const Exchange exchange = client.exchange(kReadChannel1);
            QCOMPARE(int(exchange.result), result);
            QCOMPARE(exchange.attempts, attempts);
            QCOMPARE(retries.size(), attempts - 1);
            QVERIFY2(exchange.problem.contains(problem), qPrintable(exchange.problem));
            if (exchange.result == ExchangeResult::Answered) {
                QCOMPARE(exchange.answer.size(), kReadChannel1.answer.length);
                QCOMPARE(serial::RegisterAt(exchange.answer, 0), std::uint16_t(2050)); // channel 1 reads 20.50 first
            }
        }
    }

    // The timeout runs until an answer's first byte: a 160-value answer that takes longer on the wire
    // than the timeout still comes whole, at the slowest speeds, once.
    void longAnswerOutlastsTheTimeout_data()
    {
        QTest::addColumn<int>("baud");
        QTest::newRow("4800") << 4800;
        QTest::newRow("9600") << 9600;
    }
    void longAnswerOutlastsTheTimeout()
    {
        QFETCH(int, baud);
        const serial::Request request = serial::MeasurementRequest(1, 3, 1, 1, 160);
        QVERIFY(serial::WireMs(request.answer.length, baud) > 200);
        for (const bool sleeping : {false, true}) {
            sim::SimulatedTransport line;
            QVERIFY(line.open(1, {baud}, nullptr));
            ModuleClient client(line, {200, 0, baud, sleeping});
            const Exchange exchange = client.exchange(request);
            QCOMPARE(int(exchange.result), int(ExchangeResult::Answered));
            QCOMPARE(exchange.attempts, 1);
            QCOMPARE(exchange.answer.size(), request.answer.length);
        }
    }

    // An answer whose byte 2 announces other data than was asked for is a bad answer even with a
    // right length and checksum.
    void byteCount_data()
    {
        QTest::addColumn<serial::Request>("request");
        QTest::addColumn<bool>("miscounted");
        QTest::newRow("measurement") << serial::MeasurementRequest(1, 3, 2, 1, 10) << true;
        QTest::newRow("measurement, counted right") << serial::MeasurementRequest(1, 3, 2, 1, 10) << false;
        QTest::newRow("160 values") << serial::MeasurementRequest(1, 3, 2, 1, 160) << true;
        QTest::newRow("160 values, counted right") << serial::MeasurementRequest(1, 3, 2, 1, 160) << false;
        QTest::newRow("stored serial numbers") << serial::ReadSerialsRequest(1, 4, 3) << true;
        QTest::newRow("read-in") << serial::ReadInRequest(1, 10, 1) << true;
        QTest::newRow("search") << serial::SearchRequest(1, 1, 10) << true;
    }
    void byteCount()
    {
        QFETCH(serial::Request, request);
        QFETCH(bool, miscounted);
        ScriptedTransport line;
        QVERIFY(line.open(1, {19200}, nullptr));
        line.respond = TamperedModule(std::make_shared<sim::SimulatedModule>(), [miscounted](serial::Bytes& answer) {
            if (miscounted)
                ++answer[2];
        });
        ModuleClient client(line, {200, 1, 19200});
        const Exchange exchange = client.exchange(request);
        QCOMPARE(exchange.result, miscounted ? ExchangeResult::BadAnswer : ExchangeResult::Answered);
        QCOMPARE(exchange.attempts, miscounted ? 2 : 1);
        QCOMPARE(exchange.problem.contains("byte count"), miscounted);
    }

    // A module at another address stays silent; the client gives up after its retries.
    void anotherAddress()
    {
        sim::SimulatedTransport line;
        QVERIFY(line.open(1, {9600}, nullptr));
        ModuleClient client(line, {100, 1, 9600});
        const Exchange exchange = client.exchange(serial::MeasurementRequest(9, 3, 1, 1, 4));
        QCOMPARE(exchange.result, ExchangeResult::NoAnswer);
        QCOMPARE(exchange.attempts, 2);
    }

    // A closed line is reported at once, without waiting for a timeout.
    void closedLine()
    {
        sim::SimulatedTransport line;
        ModuleClient client(line, {5000, 2, 9600});
        const Exchange exchange = client.exchange(kReadChannel1);
        QCOMPARE(exchange.result, ExchangeResult::LineLost);
        QCOMPARE(exchange.attempts, 1);
    }

    // A late answer to one request is still on its way when the next goes out: the next exchange
    // passes over it and takes its own answer.
    void lateAnswerIsNotTakenForTheNext()
    {
        sim::SimulatedTransport line;
        QVERIFY(line.open(1, {19200}, nullptr));
        line.module().setFault({sim::FaultKind::Late, 300, false});
        ModuleClient impatient(line, {100, 0, 19200});
        QCOMPARE(impatient.exchange(serial::MeasurementRequest(1, 3, 2, 1, 4)).result, ExchangeResult::NoAnswer);
        ModuleClient patient(line, {1000, 0, 19200});
        const Exchange second = patient.exchange(serial::MeasurementRequest(1, 3, 3, 1, 12));
        QCOMPARE(second.result, ExchangeResult::Answered);
        QCOMPARE(second.answer.size(), std::size_t(29));
        QCOMPARE(serial::RegisterAt(second.answer, 11), std::uint16_t(0xBAD2)); // channel 3, position 12
    }
};

QTEST_MAIN(TestModuleClient)
#include "tst_moduleclient.moc"
