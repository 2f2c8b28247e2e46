#include "handlers/RequestSequence.h"
#include "handlers/SerialWriting.h"
#include "support/ImportedList.h"
#include "ui/ObservationWindow.h"
#include "ui/StatusLamps.h"
#include "window/WindowHandlers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {

const QString ImportFirst = QStringLiteral("请按正确的格式，先导入正确的传感器序列号");
const QString Finished = QStringLiteral("操作结束");

handlers::SerialWriting& writing(TestWindow& w)
{
    return w.handlers().serialWriting;
}

void setBoxes(TestWindow& w, const QString& address, const QString& channel, const QString& position, const QStringList& serial)
{
    w->txtInputAddid->setText(address);
    w->txtObjChannelID->setText(channel);
    w->txtObjSensorid->setText(position);
    for (int k = 0; k < 8; ++k)
        w->txtSenseSn[k]->setText(serial.value(k));
}

// Position byte and the eight serial-number bytes of each frame sent.
QList<QByteArray> written(TestWindow& w)
{
    QList<QByteArray> frames;
    for (const QByteArray& frame : w.line->sent)
        frames << frame.mid(4, 9);
    return frames;
}

QByteArray writeOf(int position, int entry)
{
    return QByteArray(1, char(position)) + HexBytes(ListSerial(entry).toLatin1());
}

// The module's answer to a write: byte 3 is the family code it stored.
// The module's reply to the write last sent: it echoes the serial number, with `familyCode` for its
// first byte, and the position.
QByteArray reply(const TestWindow& w, quint8 familyCode)
{
    const QByteArray sent = w.line->sent.last();
    return WithChecksum(sent.left(3) + char(familyCode) + sent.mid(6, 7) + sent.mid(4, 1));
}

QString line(const QString& channel, const QString& position, bool ok)
{
    return QStringLiteral("导入到 %1通道 %2#位置 %3\r\n").arg(channel, position, ok ? "[成功]" : "[失败]");
}

} // namespace

class TestWriting : public QObject {
    Q_OBJECT
private slots:
    void frameFromTheBoxes_data()
    {
        QTest::addColumn<QStringList>("boxes"); // address, channel, position, then the eight check boxes
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("refused"); // the box that stops it
        QTest::newRow("worked example") << QStringList{"1", "1", "5", "28", "1C", "7A", "5B", "06", "00", "00", "75"}
                                        << "01 22 0C 01 05 28 1C 7A 5B 06 00 00 75 59 90" << "";
        QTest::newRow("leading zeros, lower case, fractions")
            << QStringList{"01.9", "01", "5.99", "28", " 1c ", "007a", "5b", "6", "0", "00", "75"}
            << "01 22 0C 01 05 28 1C 7A 5B 06 00 00 75 59 90" << "";
        QTest::newRow("address no number") << QStringList{"abc", "1", "5", "28", "1C", "7A", "5B", "06", "00", "00", "75"}
                                           << "" << "txtInputAddid";
        QTest::newRow("address 256") << QStringList{"256", "1", "5", "28", "1C", "7A", "5B", "06", "00", "00", "75"}
                                     << "" << "txtInputAddid";
        QTest::newRow("channel -1") << QStringList{"1", "-1", "5", "28", "1C", "7A", "5B", "06", "00", "00", "75"}
                                    << "" << "txtObjChannelID";
        QTest::newRow("position empty") << QStringList{"1", "1", "", "28", "1C", "7A", "5B", "06", "00", "00", "75"}
                                        << "" << "txtObjSensorid";
        QTest::newRow("byte 3 not hex") << QStringList{"1", "1", "5", "28", "1C", "7A", "GG", "06", "00", "00", "75"}
                                        << "" << "txtSenseSn_3";
        QTest::newRow("byte 0 above FF") << QStringList{"1", "1", "5", "100", "1C", "7A", "5B", "06", "00", "00", "75"}
                                         << "" << "txtSenseSn_0";
        QTest::newRow("byte 7 empty") << QStringList{"1", "1", "5", "28", "1C", "7A", "5B", "06", "00", "00", ""}
                                      << "" << "txtSenseSn_7";
    }
    void frameFromTheBoxes()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, frame);
        QFETCH(QString, refused);
        TestWindow w;
        w.comm()->setRThreshold(1);
        w->txtState->setPlainText("before");
        setBoxes(w, boxes[0], boxes[1], boxes[2], boxes.mid(3));
        const auto result = writing(w).WriteOneSerial();
        if (!refused.isEmpty()) {
            QVERIFY(result);
            QCOMPARE(result->box->objectName(), refused);
            QVERIFY(w.line->sent.isEmpty());
            QCOMPARE(w.state().PendingKind, handlers::PendingKinds::None);
            QCOMPARE(w->txtState->toPlainText(), QString("before"));
            QCOMPARE(w.comm()->RThreshold(), 1);
            return;
        }
        QVERIFY(!result);
        QCOMPARE(w.sentFrames(), QStringList{frame});
        QCOMPARE(w.state().CommandText, frame + " ");
        QCOMPARE(w->txtCommand->text(), frame + " ");
        QCOMPARE(w.state().CrcBytes.Low, 0x59);
        QCOMPARE(w.state().CrcBytes.High, std::uint8_t(0x90));
        QCOMPARE(w.state().PendingKind, handlers::PendingKinds::WriteSerial);
        QCOMPARE(w.state().ExpectedLength, qint16(14));
        QCOMPARE(w.state().ThresholdCount, qint16(14));
        QCOMPARE(w.comm()->RThreshold(), 14); // the whole answer, checksum included
        QCOMPARE(w->txtState->toPlainText(), handlers::WaitingText());
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgConnected);
    }

    void portClosedSendsNothing()
    {
        TestWindow w;
        w.comm()->setPortOpen(false);
        setBoxes(w, "1", "1", "5", ListSerial(1).split(' '));
        QVERIFY(!writing(w).WriteOneSerial());
        QVERIFY(w.line->sent.isEmpty());
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgNotConnected);
        QVERIFY(w->txtCommand->text().startsWith("01 22 0C 01 05 28 1C 01 "));
        QCOMPARE(w->txtState->toPlainText(), QString());
    }

    void first()
    {
        TestWindow w;
        w->Timer2->setEnabled(true);
        w->txtObjSensorid->setText("7");
        w->cmdFirst->click(); // nothing imported: silence
        QCOMPARE(w->txtObjSensorid->text(), QString("1"));
        QVERIFY(!w->Timer2->Enabled());
        QVERIFY(w.line->sent.isEmpty());
        QVERIFY(w.dialogs.messages.isEmpty());

        ImportList(w, ListFile(ListSerials(3)));
        w->txtObjSensorid->setText("7");
        w->txtSenseSn[2]->setText("99");
        w->cmdFirst->click();
        QCOMPARE(written(w), QList<QByteArray>{writeOf(1, 1)});
        QCOMPARE(w->txtSenseSn[2]->text(), QString("01"));
    }

    // "第一个" and "下一个" send no frame from an entry or box that cannot make one, and say why.
    void clicksRefuseBadEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");
        QTest::newRow("seven bytes") << "28 1C 7A 5B 06 00 00" << "导入的第 1 个序列号“28 1C 7A 5B 06 00 00”不足 8 个字节，命令未发送。";
        QTest::newRow("not hex") << "28 1C 7A ZZ 06 00 00 75"
                                 << "“序列号校对窗口 - 字节 3”中的“ZZ”不是 00 到 FF 之间的十六进制数，命令未发送。";
    }
    void clicksRefuseBadEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        TestWindow w;
        ImportList(w, ListFile({entry, ListSerial(2)}));
        w.dialogs.messages.clear();
        w->cmdFirst->click();
        w->txtObjSensorid->setText("2");
        w->cmdWriteNext->click(); // past the list: back to entry 1
        QCOMPARE(w.dialogs.texts(), (QStringList{message, message}));
        QVERIFY(w.line->sent.isEmpty());
        QCOMPARE(w.state().PendingKind, handlers::PendingKinds::None);
    }

    void writeNext_data()
    {
        QTest::addColumn<QByteArray>("modSet");
        QTest::addColumn<int>("imported");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("writtenEntry"); // 0: nothing written
        QTest::addColumn<QString>("message");
        QTest::newRow("moves on") << QByteArray("1,1,40,1") << 3 << "01" << "2" << 2 << "";
        QTest::newRow("100 writes 101") << QByteArray("1,1,160,1") << 110 << "100" << "101" << 101 << "";
        QTest::newRow("101 is the last") << QByteArray("1,1,160,1") << 110 << "101" << "101" << 0 << "已是最后一个了";
        QTest::newRow("at sensors per channel") << QByteArray("1,1,40,1") << 50 << "40" << "1" << 0 << "";
        QTest::newRow("past the list") << QByteArray("1,1,40,1") << 3 << "3" << "1" << 1 << "";
        QTest::newRow("nothing imported") << QByteArray("1,1,40,1") << 0 << "1" << "2" << 0 << ImportFirst;
        QTest::newRow("position no number") << QByteArray("1,1,40,1") << 3 << "x" << "x" << 0
                                            << "“批量导入序列号到设备 - 传感器序号”中的“x”不是数，命令未发送。";
        QTest::newRow("position below the list") << QByteArray("1,1,40,1") << 3 << "-5" << "-4" << 0
                                                 << "“批量导入序列号到设备 - 传感器序号”中的“-4”不在导入的序列号 1 到 128 之间，命令未发送。";
    }
    void writeNext()
    {
        QFETCH(QByteArray, modSet);
        QFETCH(int, imported);
        QFETCH(QString, position);
        QFETCH(QString, after);
        QFETCH(int, writtenEntry);
        QFETCH(QString, message);
        TestWindow w("4,9600\r\n", modSet);
        if (imported > 0)
            ImportList(w, ListFile(ListSerials(imported)));
        w.dialogs.messages.clear();
        w->Timer7->setEnabled(true);
        w->txtObjSensorid->setText(position);
        w->cmdWriteNext->click();
        QVERIFY(!w->Timer7->Enabled());
        QCOMPARE(w->txtObjSensorid->text(), after);
        QCOMPARE(written(w), writtenEntry ? QList<QByteArray>{writeOf(writtenEntry, writtenEntry)} : QList<QByteArray>{});
        QCOMPARE(w.dialogs.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(w.dialogs.messages[0].buttons, message == "已是最后一个了" ? ui::MsgButtons::OkCancel : ui::MsgButtons::Ok);
    }

    void writeNextWrapsAround()
    {
        TestWindow w;
        ImportList(w, ListFile(ListSerials(50)));
        w->txtObjSensorid->setText("40");
        w->cmdWriteNext->click();
        w->cmdWriteNext->click();
        QCOMPARE(written(w), QList<QByteArray>{writeOf(2, 2)});
    }

    // Three entries, 40 sensors: three writes, each answered, then the fourth tick ends it.
    void batchOfThree()
    {
        TestWindow w;
        ImportList(w, ListFile(ListSerials(3)));
        ui::ObservationWindow sn(w->txtSn);
        w->cmdWriteAllSn->click();
        QCOMPARE(w->Timer5->Interval(), 600);
        QVERIFY(w->Timer5->isTicking());
        QCOMPARE(w->txtObjSensorid->text(), QString("0"));
        QCOMPARE(sn.Text(), QString());
        QString expected;
        for (int n = 1; n <= 3; ++n) {
            w->Timer5->Tick();
            w.line->feed(reply(w, 0x28));
            expected += line("01", QString("0%1").arg(n), true);
        }
        QCOMPARE(written(w), (QList<QByteArray>{writeOf(1, 1), writeOf(2, 2), writeOf(3, 3)}));
        QCOMPARE(sn.Text(), expected);
        QVERIFY(w.dialogs.messages.isEmpty());

        w->Timer5->Tick();
        QCOMPARE(w.dialogs.texts(), QStringList{Finished});
        QCOMPARE(w.dialogs.messages[0].buttons, ui::MsgButtons::OkCancel);
        QCOMPARE(w->Timer5->Interval(), 0);
        QCOMPARE(w->txtObjSensorid->text(), QString("4"));
        w->Timer5->Tick(); // idle now
        QCOMPARE(w.line->sent.size(), 3);
        QCOMPARE(w.dialogs.messages.size(), 1);
    }

    // Fifty entries, 40 sensors: 40 writes, the 41st tick moves the box to 41, the 42nd ends it.
    void batchLongerThanTheChannel()
    {
        TestWindow w;
        ImportList(w, ListFile(ListSerials(50)));
        w->cmdWriteAllSn->click();
        for (int tick = 1; tick <= 41; ++tick)
            w->Timer5->Tick();
        QCOMPARE(w.line->sent.size(), 40);
        QCOMPARE(written(w).last(), writeOf(40, 40));
        QCOMPARE(w->txtObjSensorid->text(), QString("41"));
        QVERIFY(w->Timer5->isTicking());
        QVERIFY(w.dialogs.messages.isEmpty());
        w->Timer5->Tick();
        QCOMPARE(w.dialogs.texts(), QStringList{Finished});
        QVERIFY(!w->Timer5->isTicking());
        QCOMPARE(w.line->sent.size(), 40);
    }

    // A tick that meets an entry or box it cannot write stops the batch with "操作结束" alone.
    void batchFailure_data()
    {
        QTest::addColumn<QByteArray>("modSet");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("writes");
        QTest::newRow("nothing imported") << QByteArray("1,1,40,1") << QByteArray() << "1" << 0;
        QTest::newRow("entry 2 not hex") << QByteArray("1,1,40,1")
                                         << ListFile({ListSerial(1), "28 1C GG 5B 06 00 00 75", ListSerial(3)}) << "1" << 1;
        QTest::newRow("entry 2 of seven bytes") << QByteArray("1,1,40,1")
                                                << ListFile({ListSerial(1), "28 1C 02 5B 06 00 00", ListSerial(3)}) << "1" << 1;
        QTest::newRow("position 129 of 130 declared") << QByteArray("1,1,160,1") << ListFile(ListSerials(130)) << "1" << 128;
        QTest::newRow("address 300") << QByteArray("1,1,40,1") << ListFile(ListSerials(3)) << "300" << 0;
    }
    void batchFailure()
    {
        QFETCH(QByteArray, modSet);
        QFETCH(QByteArray, file);
        QFETCH(QString, address);
        QFETCH(int, writes);
        TestWindow w("4,9600\r\n", modSet);
        if (!file.isEmpty())
            ImportList(w, file);
        w.dialogs.messages.clear();
        w->txtInputAddid->setText(address);
        w->cmdWriteAllSn->click();
        if (file.isEmpty())
            QCOMPARE(w.dialogs.texts(), QStringList{ImportFirst});
        w.dialogs.messages.clear();
        for (int tick = 0; tick <= writes; ++tick)
            w->Timer5->Tick();
        QCOMPARE(w.line->sent.size(), writes);
        QCOMPARE(w.dialogs.texts(), QStringList{Finished});
        QVERIFY(!w->Timer5->isTicking());
    }

    void batchInterval_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("refused");
        QTest::newRow("0 leaves it idle") << "0" << 0 << false;
        QTest::newRow("half to even, down") << "600.5" << 600 << false;
        QTest::newRow("half to even, up") << "601.5" << 602 << false;
        QTest::newRow("largest") << "65535" << 65535 << false;
        QTest::newRow("too long") << "65536" << 0 << true;
        QTest::newRow("negative") << "-1" << 0 << true;
        QTest::newRow("no number") << "fast" << 0 << true;
    }
    void batchInterval()
    {
        QFETCH(QString, text);
        QFETCH(int, interval);
        QFETCH(bool, refused);
        TestWindow w;
        ImportList(w, ListFile(ListSerials(3)));
        w->txtTimer5->setText(text);
        w->cmdWriteAllSn->click();
        QCOMPARE(w->Timer5->Interval(), interval);
        QCOMPARE(w->Timer5->isTicking(), interval > 0);
        QCOMPARE(w->txtObjSensorid->text(), refused ? QString("01") : QString("0"));
        QCOMPARE(w.dialogs.messages.size(), refused ? 1 : 0);
    }

    void stopAndFirstDuringTheBatch()
    {
        TestWindow w;
        ImportList(w, ListFile(ListSerials(5)));
        w->cmdWriteAllSn->click();
        w->Timer5->Tick();
        w->Timer5->Tick();
        w->cmdFirst->click(); // the batch goes on from position 1
        QVERIFY(w->Timer5->isTicking());
        w->Timer5->Tick();
        QCOMPARE(written(w), (QList<QByteArray>{writeOf(1, 1), writeOf(2, 2), writeOf(1, 1), writeOf(2, 2)}));

        w->cmdStopWrite->click();
        QCOMPARE(w->Timer5->Interval(), 0);
        QVERIFY(w.dialogs.messages.isEmpty());
        w.line->feed(reply(w, 0x28)); // a write already sent is still reported
        QCOMPARE(ui::ObservationWindow(w->txtSn).Text(), line("01", "02", true));
    }

    void replies_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QByteArray>("answer"); // family code of the echo, or a short answer
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("success") << "01" << "5" << HexBytes("28") << line("01", "05", true) << true;
        QTest::newRow("failure") << "01" << "5" << HexBytes("00") << line("01", "05", false) << false;
        QTest::newRow("wider numbers") << "12" << "128" << HexBytes("28") << line("12", "128", true) << true;
        QTest::newRow("channel no number") << "a" << "1" << HexBytes("10") << line("a", "01", false) << false;
        QTest::newRow("three bytes") << "1" << "1" << HexBytes("01 22 0C") << line("01", "01", false) << false;
    }
    void replies()
    {
        QFETCH(QString, channel);
        QFETCH(QString, position);
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        TestWindow w;
        ImportList(w, ListFile(ListSerials(1)));
        const QString before = ui::ObservationWindow(w->txtSn).Text();
        setBoxes(w, "1", "1", "5", ListSerial(1).split(' '));
        QVERIFY(!writing(w).WriteOneSerial());
        // A short answer comes through only while the threshold is low, as after reopening the port.
        w.comm()->setRThreshold(1);
        w->txtObjChannelID->setText(channel);
        w->txtObjSensorid->setText(position);
        const bool shortAnswer = answer.size() > 1;
        if (!shortAnswer)
            answer = reply(w, quint8(answer[0]));
        w.line->feed(answer);

        ui::ObservationWindow sn(w->txtSn);
        QCOMPARE(sn.Text(), before + text);
        QCOMPARE(sn.ColorAt(0), QColor(Qt::black));
        QCOMPARE(sn.ColorAt(before.size() - 3), QColor(Qt::black));
        for (int offset = before.size(); offset < sn.Length() - 2; ++offset) {
            QCOMPARE(sn.ColorAt(offset), ok ? QColor(0, 0, 255) : QColor(255, 0, 0));
            QVERIFY(!sn.BoldAt(offset));
        }
        QCOMPARE(ui::FrontLamp(w->Picture2), w->imgConnected);
        QCOMPARE(w->txtState->toPlainText(), QString::fromLatin1(serial::EchoText(
                                                 std::vector<std::uint8_t>(answer.begin(), answer.end())))
                                                 + (shortAnswer ? "\n长度不符" : ""));
    }
};

QTEST_MAIN(TestWriting)
#include "tst_writing.moc"
