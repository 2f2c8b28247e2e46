// Every response handling of the window against answers that are wrong with conviction: the simulated
// module answers each command, and the answer is corrupted on its way. Nothing of a corrupt answer may
// reach the grid, the listing, the stored serial numbers or the address boxes; the status box echoes it
// and says what was wrong.

#include "handlers/ReceivePath.h"
#include "handlers/RequestSequence.h"
#include "sim/SimulatedModule.h"
#include "support/ImportedList.h"
#include "support/TestWindow.h"
#include "ui/ObservationWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {

enum class Command { ReadOnce, ReadAllChannels, ReadAddress, ChangeAddress, Search, ReadSerials, ReadIn, Write };
enum class Corruption { None, BadChecksum, OtherAddress, OtherFunction, ByteCount, EarlierTail };

// Presses the command's button with its boxes set for the built-in simulated module.
void Send(TestWindow& w, Command command)
{
    switch (command) {
    case Command::ReadOnce:
        w->txtChannel->setText("1");
        w->txtDataLength->setText("4");
        w->comDoOnce->click();
        break;
    case Command::ReadAllChannels:
        w->txtDataLength->setText("4");
        w->cmdOnceDo1->click();
        break;
    case Command::ReadAddress:
        w->cmdReadAdd->click();
        break;
    case Command::ChangeAddress:
        w->txtSetID[0]->setText("1");
        w->txtSetID[1]->setText("5");
        w->cmdChangeID->click();
        break;
    case Command::Search:
        w->txtSearchAdd->setText("1");
        w->txtSearchChannel->setText("9");
        w->txtSearchNum->setText("2");
        w->cmdAutoSearch->click();
        break;
    case Command::ReadSerials:
        w->txtSta->setText("1");
        w->txtChnId->setText("4");
        w->TXTsensorID->setText("3");
        w->cmdReadSensorID->click();
        break;
    case Command::ReadIn:
        w->txtObjStationID->setText("1");
        w->txtObjChnid->setText("10");
        w->txtSensorReadID->setText("1");
        w->cmdAutoInput->click();
        break;
    case Command::Write:
        ImportList(w, "1\r\n\"28 1C 7A 5B 06 00 00 75\"\r\n");
        w->txtObjChannelID->setText("01");
        w->cmdFirst->click();
        break;
    }
}

// What a handling shows of a good answer, to tell that nothing of a corrupt one was taken.
QString Taken(TestWindow& w, Command command)
{
    switch (command) {
    case Command::ReadOnce:
    case Command::ReadAllChannels:
        return w->grid.box(1, 0)->text() + "|" + (w->grid.box(1, 0)->foreColor() == Qt::red ? "red" : "black");
    case Command::ReadAddress:
    case Command::ChangeAddress:
        return w->txtCurrentAdd->text() + "|" + w->txtStationID->text();
    case Command::ReadSerials:
        return w->txtSn->toPlainText().trimmed() + "|" + w.state().ReadSerials[0];
    case Command::Search:
    case Command::ReadIn:
        return w->txtSn->toPlainText().trimmed();
    case Command::Write: // below the lines of the import
        return w->txtSn->toPlainText().trimmed().section('\n', -1);
    }
    return {};
}

QByteArray Corrupt(serial::Bytes answer, Corruption corruption)
{
    answer.resize(answer.size() - 2);
    switch (corruption) {
    case Corruption::OtherAddress:
        answer[0] = 7;
        break;
    case Corruption::OtherFunction:
        answer[1] ^= 0x01;
        break;
    case Corruption::ByteCount:
        ++answer[2];
        break;
    default:
        break;
    }
    serial::AppendCrc(answer);
    if (corruption == Corruption::BadChecksum)
        answer[answer.size() / 2] ^= 0x10;
    QByteArray bytes(reinterpret_cast<const char*>(answer.data()), qsizetype(answer.size()));
    // The last bytes of an earlier answer that came late, before this one.
    if (corruption == Corruption::EarlierTail)
        bytes.prepend(QByteArray::fromHex("BA D2 5F 3C"));
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(Corruption)

class TestCorruptAnswers : public QObject {
    Q_OBJECT
private slots:
    void refused_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<Corruption>("corruption");
        QTest::addColumn<QString>("fault");

        const struct {
            const char* name;
            Command command;
            bool countsBytes;
            bool addressFixed;
        } commands[] = {
            {"read once", Command::ReadOnce, true, true},
            {"all channels", Command::ReadAllChannels, true, true},
            {"read address", Command::ReadAddress, false, false}, // the wildcard: any module may answer
            {"change address", Command::ChangeAddress, false, true},
            {"search", Command::Search, true, true},
            {"read serials", Command::ReadSerials, true, true},
            {"read in", Command::ReadIn, true, true},
            {"write", Command::Write, false, true},
        };
        for (const auto& c : commands) {
            QTest::addRow("%s, bad checksum", c.name) << c.command << Corruption::BadChecksum << "校验错误";
            if (c.addressFixed)
                QTest::addRow("%s, other address", c.name) << c.command << Corruption::OtherAddress << "地址不符";
            QTest::addRow("%s, other function", c.name) << c.command << Corruption::OtherFunction << "功能码不符";
            if (c.countsBytes)
                QTest::addRow("%s, byte count", c.name) << c.command << Corruption::ByteCount << "长度不符";
        }
        // Only the all-channel read takes whatever came; the others read the answer's length.
        QTest::addRow("all channels, tail of an earlier answer")
            << Command::ReadAllChannels << Corruption::EarlierTail << "长度不符";
    }
    void refused()
    {
        QFETCH(Command, command);
        QFETCH(Corruption, corruption);
        QFETCH(QString, fault);

        // What a good answer leaves, on a window of its own, to compare against.
        TestWindow good;
        good.line->respond = TamperedModule(std::make_shared<sim::SimulatedModule>(), [](serial::Bytes&) {});
        Send(good, command);
        QTRY_VERIFY(!good->txtState->toPlainText().contains(handlers::WaitingText()));
        QVERIFY2(!good->txtState->toPlainText().contains('\n'), qPrintable(good->txtState->toPlainText()));

        TestWindow w;
        const auto module = std::make_shared<sim::SimulatedModule>();
        const auto answer = TamperedModule(module, [](serial::Bytes&) {});
        QByteArray sent;
        w.line->respond = [&](const QByteArray& request) {
            const QByteArray bytes = answer(request);
            sent = Corrupt(serial::Bytes(bytes.begin(), bytes.end()), corruption);
            return sent;
        };
        const QString before = Taken(w, command);
        Send(w, command);
        QTRY_VERIFY(w->txtState->toPlainText().contains('\n'));
        const QString echo = QString::fromLatin1(serial::EchoText(serial::Bytes(sent.begin(), sent.end())));
        QCOMPARE(w->txtState->toPlainText(), echo + "\n" + fault);

        const QString taken = Taken(w, command);
        QVERIFY2(taken != Taken(good, command), qPrintable(taken));
        switch (command) {
        case Command::ReadOnce:
        case Command::ReadAllChannels:
            QCOMPARE(taken, QString("|red")); // awaited, still
            break;
        case Command::ReadAddress:
        case Command::ChangeAddress:
            QCOMPARE(taken, before);
            break;
        case Command::ReadSerials:
            QVERIFY(taken.endsWith(fault + "|"));
            QVERIFY(!taken.contains("28 "));
            break;
        case Command::Search:
        case Command::ReadIn:
            QVERIFY(taken.endsWith(fault));
            break;
        case Command::Write:
            QCOMPARE(taken, QString("导入到 01通道 01#位置 [失败]"));
            break;
        }
    }

    // A module that stores a serial number other than the one sent and echoes what it stored: the
    // window's write reports a failure, as does one whose echo names another position.
    void writeEchoDiffers_data()
    {
        QTest::addColumn<int>("byteIndex");
        QTest::newRow("last serial byte") << 10;
        QTest::newRow("position") << 11;
    }
    void writeEchoDiffers()
    {
        QFETCH(int, byteIndex);
        TestWindow w;
        w.line->respond = TamperedModule(std::make_shared<sim::SimulatedModule>(),
                                         [byteIndex](serial::Bytes& answer) { ++answer[std::size_t(byteIndex)]; });
        Send(w, Command::Write);
        QTRY_VERIFY(w->txtSn->toPlainText().contains("#位置"));
        QCOMPARE(w->txtSn->toPlainText().trimmed().section('\n', -1), QString("导入到 01通道 01#位置 [失败]"));
        const ui::ObservationWindow sn(w->txtSn);
        QCOMPARE(sn.ColorAt(sn.Length() - 4), QColor(255, 0, 0));
    }
};

QTEST_MAIN(TestCorruptAnswers)
#include "tst_corruptanswers.moc"
