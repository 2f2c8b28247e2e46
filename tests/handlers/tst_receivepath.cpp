#include "support/TestWindow.h"
#include "ui/StatusLamps.h"
#include "window/WindowHandlers.h"

#include <QTextEdit>
#include <QtTest>

using namespace serial;

namespace {

constexpr std::int16_t AllKinds[] = {handlers::PendingKinds::Measurement, handlers::PendingKinds::ManualReadIn, handlers::PendingKinds::ReadSerials,
                                     handlers::PendingKinds::WriteSerial, handlers::PendingKinds::Search, handlers::PendingKinds::ChangeAddress,
                                     handlers::PendingKinds::ReadAddress};

// A window whose every response handling records the answers it is given.
struct RecordingWindow {
    RecordingWindow()
    {
        for (std::int16_t kind : AllKinds)
            w.handlers().receive.setHandler(kind, [this, kind](const Bytes& answer) {
                calls.append({kind, QByteArray(reinterpret_cast<const char*>(answer.data()), static_cast<qsizetype>(answer.size()))});
                return outcome;
            });
        // Something other than the green lamp in front, so that lighting it shows.
        ui::BringToFront(w->ImgYellow);
        w->txtState->setPlainText("waiting");
    }

    TestWindow w;
    QList<QPair<std::int16_t, QByteArray>> calls;
    handlers::ReplyOutcome outcome = handlers::ReplyOutcome::Done;
};

} // namespace

class TestReceivePath : public QObject {
    Q_OBJECT
private slots:
    // The answer is at most ExpectedLength bytes, the rest of what is waiting is dropped, and the
    // echo shows every byte of the answer as a space and two upper-case digits.
    void answerAndEcho_data()
    {
        QTest::addColumn<qint16>("expected");
        QTest::addColumn<QByteArray>("arrived");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("echo");
        QTest::newRow("nine waiting, seven expected")
            << qint16(7) << HexBytes("01 25 02 0C 00 00 00 AA BB") << HexBytes("01 25 02 0C 00 00 00") << " 01 25 02 0C 00 00 00";
        QTest::newRow("ExpectedLength 0 takes everything") << qint16(0) << HexBytes("0A FF 00 10 7F") << HexBytes("0A FF 00 10 7F") << " 0A FF 00 10 7F";
        QTest::newRow("fewer than expected") << qint16(13) << HexBytes("01 22") << HexBytes("01 22") << " 01 22";
    }
    void answerAndEcho()
    {
        QFETCH(qint16, expected);
        QFETCH(QByteArray, arrived);
        QFETCH(QByteArray, answer);
        QFETCH(QString, echo);
        RecordingWindow r;
        r.w.state().PendingKind = handlers::PendingKinds::ReadAddress;
        r.w.state().ExpectedLength = expected;
        r.w.line->feed(arrived);

        QCOMPARE(r.calls.size(), 1);
        QCOMPARE(r.calls[0].second, answer);
        QCOMPARE(r.w->txtState->toPlainText(), echo);
        QCOMPARE(r.w.comm()->InBufferCount(), 0);
        QCOMPARE(ui::FrontLamp(r.w->Picture2), r.w->imgConnected);
        // Neither is reset: a second answer is handled the same way.
        QCOMPARE(r.w.state().PendingKind, handlers::PendingKinds::ReadAddress);
        QCOMPARE(r.w.state().ExpectedLength, expected);
        r.w.line->feed(arrived);
        QCOMPARE(r.calls.size(), 2);
        QCOMPARE(r.calls[1].second, answer);
    }

    // Each awaited answer goes to its own command's handling, and only there; one that ends early
    // leaves the lamp alone; a kind nobody awaits gets the echo and the green lamp only.
    void dispatch()
    {
        for (std::int16_t kind : {std::int16_t(0), std::int16_t(4), std::int16_t(-1), AllKinds[0], AllKinds[1], AllKinds[2],
                                  AllKinds[3], AllKinds[4], AllKinds[5], AllKinds[6]}) {
            for (handlers::ReplyOutcome outcome : {handlers::ReplyOutcome::Done, handlers::ReplyOutcome::EndedEarly}) {
                RecordingWindow r;
                r.outcome = outcome;
                r.w.state().PendingKind = kind;
                r.w.line->feed(HexBytes("01 03 02 09 C4"));
                const bool awaited = std::find(std::begin(AllKinds), std::end(AllKinds), kind) != std::end(AllKinds);
                QCOMPARE(r.calls.size(), awaited ? 1 : 0);
                if (awaited)
                    QCOMPARE(r.calls[0].first, kind);
                QCOMPARE(r.w->txtState->toPlainText(), QString(" 01 03 02 09 C4"));
                const bool green = !awaited || outcome == handlers::ReplyOutcome::Done;
                QCOMPARE(ui::FrontLamp(r.w->Picture2), green ? r.w->imgConnected : r.w->ImgYellow);
            }
        }
    }

    // The receive event only reads when data was received and something is there to read.
    void eventsThatChangeNothing()
    {
        RecordingWindow r;
        r.w.state().PendingKind = handlers::PendingKinds::Measurement;
        r.w.comm()->setRThreshold(0);
        r.w.line->feed(HexBytes("01 03 02"));
        QCOMPARE(r.w.comm()->InBufferCount(), 3);
        QVERIFY(r.w.comm()->CommEvent() != SerialControl::ComEvReceive);
        emit r.w.comm()->OnComm(); // some other serial event
        QCOMPARE(r.w.comm()->InBufferCount(), 3);

        r.w.comm()->setRThreshold(3);
        r.w.line->feed(HexBytes("09"));
        QCOMPARE(r.calls.size(), 1);
        ui::BringToFront(r.w->ImgYellow);
        r.w->txtState->setPlainText("waiting");

        // A receive event whose bytes were taken meanwhile by a command that reads them itself.
        QCOMPARE(r.w.comm()->CommEvent(), SerialControl::ComEvReceive);
        emit r.w.comm()->OnComm();
        QCOMPARE(r.calls.size(), 1);
        QCOMPARE(r.w->txtState->toPlainText(), QString("waiting"));
        QCOMPARE(ui::FrontLamp(r.w->Picture2), r.w->ImgYellow);
    }

    // Bytes arriving below the threshold wait; the event comes when the threshold is reached, and
    // not at all while it is 0.
    void threshold()
    {
        RecordingWindow r;
        r.w.state().PendingKind = handlers::PendingKinds::Measurement;
        r.w.comm()->setRThreshold(5);
        r.w.line->feed(HexBytes("01 03"));
        r.w.line->feed(HexBytes("02 09"));
        QVERIFY(r.calls.isEmpty());
        r.w.line->feed(HexBytes("C4"));
        QCOMPARE(r.calls.size(), 1);
        QCOMPARE(r.calls[0].second, HexBytes("01 03 02 09 C4"));

        r.w.comm()->setRThreshold(0);
        r.w.line->feed(QByteArray(100, '\x55'));
        QCOMPARE(r.calls.size(), 1);
    }

    // Whatever floods in, the control keeps only the newest bytes up to its bound.
    void floodIsBounded()
    {
        TestWindow w;
        w.comm()->setRThreshold(0);
        QByteArray chunk(4096, '\0');
        for (int i = 0; i < 1000; ++i) {
            chunk.fill(char(i & 0xFF));
            w.line->feed(chunk);
        }
        QCOMPARE(w.comm()->InBufferCount(), SerialControl::MaxInBuffer);
        w.comm()->setInputLen(1);
        QCOMPARE(w.comm()->Input(), Bytes{std::uint8_t((1000 - 16) & 0xFF)}); // the first of the last 16 chunks
    }
};

QTEST_MAIN(TestReceivePath)
#include "tst_receivepath.moc"
