// The tool on a real serial port: a pseudo-terminal, reached through ports.map, with the simulated
// module or a flood at the far end.

#include "handlers/RequestSequence.h"
#include "serial/PortTransport.h"
#include "sim/ModuleState.h"
#include "sim/PseudoTerminal.h"
#include "support/ImportedList.h"
#include "support/SimProcess.h"
#include "support/TestWindow.h"
#include "ui/StatusLamps.h"
#include "window/WindowHandlers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QThread>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace serial;

namespace {

serial::SerialTransport* RealPort(const QString& appFolder)
{
    return new PortTransport(appFolder + QStringLiteral("/ports.map"));
}

QByteArray PortMapFor(const QString& device)
{
    return "1,\"" + device.toLocal8Bit() + "\"\r\n";
}

QByteArray AsBytes(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

#ifdef Q_OS_LINUX
qint64 ResidentBytes()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}
#endif

} // namespace

class TestSerialPort : public QObject {
    Q_OBJECT
private slots:
    // Port 1 names qxsim's pseudo-terminal: start-up opens it, requests get their answers through
    // the receive path, and when qxsim goes away the port closes and the status box says so.
    void endToEndWithTheSimulator()
    {
        if (const QString why = SimUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        SimProcess sim;
        const QString device = sim.start(qEnvironmentVariable("QXTOOL_SIM"), {"--baud", "19200"});
        QVERIFY2(device.startsWith('/'), qPrintable(sim.process().readAllStandardError()));

        TestWindow w("1,19200\r\n", "1,1,40,1\r\n", {{"ports.map", PortMapFor(device)}}, RealPort);
        QVERIFY(w.comm()->PortOpen());
        QCOMPARE(w->Combo1->itemData(0, Qt::ToolTipRole).toString(), device);
        QVERIFY(w.dialogs.messages.isEmpty());

        QList<QByteArray> answers;
        for (std::int16_t kind : {handlers::PendingKinds::ReadAddress, handlers::PendingKinds::Measurement})
            w.handlers().receive.setHandler(kind, [&answers](const Bytes& answer) {
                answers << AsBytes(answer);
                return handlers::ReplyOutcome::Done;
            });

        handlers::Command readAddress;
        readAddress.pendingKind = handlers::PendingKinds::ReadAddress;
        readAddress.request = ReadAddressRequest();
        readAddress.answerLength = 7;
        handlers::SendRequest(w.context(), readAddress);
        QTRY_COMPARE(answers.size(), 1);
        QCOMPARE(answers[0], HexBytes("01 25 02 01 00 B2 9C"));
        QCOMPARE(w->txtState->toPlainText(), QString(" 01 25 02 01 00 B2 9C"));
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgConnected);

        handlers::Command measure;
        measure.pendingKind = handlers::PendingKinds::Measurement;
        measure.request = MeasurementRequest(0x01, 0x03, 0x01, 0x01, 0x0A);
        handlers::SendRequest(w.context(), measure);
        QTRY_COMPARE(answers.size(), 2);
        const sim::ModuleState state = sim::DefaultState();
        Bytes expected{0x01, 0x03, 0x14};
        for (int p = 0; p < 10; ++p) {
            expected.push_back(std::uint8_t(state.channels[0].values[std::size_t(p)] >> 8));
            expected.push_back(std::uint8_t(state.channels[0].values[std::size_t(p)] & 0xFF));
        }
        AppendCrc(expected);
        QCOMPARE(answers[1], AsBytes(expected));

        sim.stop();
        QTRY_VERIFY(!w.comm()->PortOpen());
        QVERIFY2(w->txtState->toPlainText().contains(device), qPrintable(w->txtState->toPlainText()));
        handlers::SendRequest(w.context(), readAddress);
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgNotConnected);
        QCOMPARE(answers.size(), 2);
    }

    // The device goes away (the adapter is pulled) under a running single-channel cycle, all-channel
    // cycle or batch write: the cycles and the batch stop, the red lamp shows, the loss message stays
    // and the port counts as closed. Once the device is back, "打开端口" reopens it and a cycle runs again.
    void lineLostUnderRunningWork_data()
    {
        QTest::addColumn<QString>("work");
        QTest::newRow("single-channel cycle") << "single";
        QTest::newRow("all-channel cycle") << "all";
        QTest::newRow("batch write") << "batch";
    }
    void lineLostUnderRunningWork()
    {
        QFETCH(QString, work);
        if (const QString why = SimUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        auto portMap = [](const QString& device) { return "5,\"" + device.toLocal8Bit() + "\"\r\n"; };
        auto simulator = std::make_unique<SimProcess>();
        const QString device = simulator->start(qEnvironmentVariable("QXTOOL_SIM"), {"--baud", "9600"});
        QVERIFY2(device.startsWith('/'), qPrintable(simulator->process().readAllStandardError()));

        TestWindow w("5,9600\r\n", "1,3,10,1\r\n", {{"ports.map", portMap(device)}}, RealPort);
        QVERIFY(w.comm()->PortOpen());
        ui::GridItem* value = w->grid.box(3, 0);
        if (work == "single") {
            w->txtChannel->setText("3");
            w->txtTimerSet[0]->setText("500");
            w->cmdOneM->click();
            QTRY_VERIFY(!value->text().isEmpty());
        } else if (work == "all") {
            w->txtTimerSet[1]->setText("500");
            w->CmdReadDataCircle->click();
            QTRY_VERIFY(!value->text().isEmpty());
        } else {
            QByteArray list = "10\r\n";
            for (int k = 1; k <= 10; ++k)
                list += QStringLiteral("\"28 1C 7A 5B 06 00 00 %1\"\r\n").arg(k, 2, 16, QLatin1Char('0')).toLatin1();
            ImportList(w, list);
            w->txtTimer5->setText("300");
            w->cmdWriteAllSn->click();
            QTRY_VERIFY(w->txtSn->toPlainText().contains("[成功]"));
        }

        const qsizetype shown = w.dialogs.messages.size();
        simulator.reset();
        QTRY_VERIFY(!w.comm()->PortOpen());
        const QString message = w->txtState->toPlainText();
        QVERIFY2(message.contains("已断开") && message.contains(device), qPrintable(message));
        const QString counter = w->lblCounter->text();
        const QString position = w->txtObjSensorid->text();
        QTest::qWait(1200); // more than two intervals of each
        QCOMPARE(w->txtState->toPlainText(), message);
        QCOMPARE(w->lblCounter->text(), counter);
        QCOMPARE(w->txtObjSensorid->text(), position);
        QVERIFY(!w->Timer2->isTicking());
        QVERIFY(!w->Timer7->isTicking());
        QVERIFY(!w->Timer5->isTicking());
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgNotConnected);
        QVERIFY(!w.state().PortOpened);

        SimProcess back;
        const QString again = back.start(qEnvironmentVariable("QXTOOL_SIM"), {"--baud", "9600"});
        QVERIFY2(again.startsWith('/'), qPrintable(back.process().readAllStandardError()));
        w.writeFile("ports.map", portMap(again));
        w->cmdOpenComm->click();
        QVERIFY(w.comm()->PortOpen());
        QVERIFY(w.state().PortOpened);
        value->setText(QString());
        w->txtChannel->setText("3");
        w->txtTimerSet[0]->setText("500");
        w->cmdOneM->click();
        QTRY_VERIFY(!value->text().isEmpty());
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgConnected);
        w->cmdStopOnce->click();
        QCOMPARE(w.dialogs.messages.size(), shown);
    }

    // A line that never stops sending, with every byte raising a receive event: the window's timers
    // still tick, and what the tool keeps of the flood stays bounded.
    void floodKeepsTheWindowResponsive()
    {
#ifdef Q_OS_UNIX
        QThread sender;
        auto* pty = new sim::PseudoTerminal;
        QString error;
        QVERIFY2(pty->open(&error), qPrintable(error));
        auto* flood = new QTimer;
        flood->setInterval(1);
        connect(flood, &QTimer::timeout, pty, [pty] { pty->write(QByteArray(4096, '\x5A')); });
        pty->moveToThread(&sender);
        flood->moveToThread(&sender);
        connect(&sender, &QThread::finished, pty, &QObject::deleteLater);
        connect(&sender, &QThread::finished, flood, &QObject::deleteLater);

        TestWindow w("1,19200\r\n", "1,1,40,1\r\n", {{"ports.map", PortMapFor(pty->devicePath())}}, RealPort);
        QVERIFY(w.comm()->PortOpen());
        QCOMPARE(w.comm()->RThreshold(), 1);
        qint64 received = 0;
        connect(&w.comm()->transport(), &SerialTransport::bytesArrived, this,
                [&received](const QByteArray& bytes) { received += bytes.size(); });
        int ticks = 0;
        QTimer clock;
        connect(&clock, &QTimer::timeout, this, [&ticks] { ++ticks; });
        clock.start(20);

#ifdef Q_OS_LINUX
        const qint64 residentBefore = ResidentBytes();
#endif
        sender.start();
        QMetaObject::invokeMethod(flood, qOverload<>(&QTimer::start));
        QTest::qWait(1500);
        QMetaObject::invokeMethod(flood, &QTimer::stop, Qt::BlockingQueuedConnection);
        sender.quit();
        sender.wait();

        QVERIFY2(received > 1'000'000, qPrintable(QString::number(received)));
        // 75 ticks if nothing held the window up; a loaded test machine gets fewer, a stuck window none.
        QVERIFY2(ticks >= 15, qPrintable(QString::number(ticks)));
        QVERIFY(w.comm()->InBufferCount() <= SerialControl::MaxInBuffer);
        QVERIFY(w->txtState->toPlainText().size() <= 3 * SerialControl::MaxInBuffer);
#if defined(Q_OS_LINUX) && !defined(__SANITIZE_ADDRESS__)
        // Not under AddressSanitizer: its quarantine keeps up to 256 MB of freed memory resident.
        QVERIFY2(ResidentBytes() - residentBefore < 64 * 1024 * 1024, qPrintable(QString::number(ResidentBytes() - residentBefore)));
#endif
#else
        QSKIP("pseudo-terminals are a POSIX facility");
#endif
    }

    // A device this user may not open: the open button's message says which group to join.
    void permissionHintNamesTheGroup()
    {
#ifdef Q_OS_LINUX
        if (::geteuid() != 0)
            QSKIP("needs root, to hand a device to a group that a test user is not in");
        const struct group* dialout = ::getgrnam("dialout");
        const struct passwd* nobody = ::getpwnam("nobody");
        if (!dialout || !nobody)
            QSKIP("needs the group dialout and the user nobody");
        const gid_t group = dialout->gr_gid;
        const uid_t user = nobody->pw_uid;
        const QString userName = QString::fromLocal8Bit(nobody->pw_name);
        const gid_t userGroup = nobody->pw_gid;

        sim::PseudoTerminal pty;
        QString error;
        QVERIFY2(pty.open(&error), qPrintable(error));
        const QByteArray device = QFile::encodeName(pty.devicePath());
        QVERIFY(::chown(device.constData(), 0, group) == 0 && ::chmod(device.constData(), 0660) == 0);
        QTemporaryDir folder;
        QFile map(folder.filePath("ports.map"));
        QVERIFY(map.open(QIODevice::WriteOnly));
        map.write(PortMapFor(pty.devicePath()));
        map.close();
        ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
        ::chmod(QFile::encodeName(map.fileName()).constData(), 0644);

        // The open runs in a child process that has become that user.
        int channel[2];
        QVERIFY(::pipe(channel) == 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(userGroup) != 0 || ::setuid(user) != 0)
                ::_exit(3);
            PortTransport port(map.fileName());
            QString why;
            const QByteArray text = port.open(1, LineSettings{9600}, &why) ? QByteArray("opened") : why.toUtf8();
            [[maybe_unused]] const auto written = ::write(channel[1], text.constData(), std::size_t(text.size()));
            ::_exit(0);
        }
        ::close(channel[1]);
        QByteArray text;
        char buffer[512];
        for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, got);
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const QString message = QString::fromUtf8(text);
        QVERIFY2(message.contains("dialout") && message.contains(userName) && message.contains(pty.devicePath()),
                 qPrintable(message));
#else
        QSKIP("the group hint is for Linux devices");
#endif
    }
};

QTEST_MAIN(TestSerialPort)
#include "tst_serialport.moc"
