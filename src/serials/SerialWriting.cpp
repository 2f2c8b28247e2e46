#include "serials/SerialWriting.h"

#include "link/BoxText.h"
#include "link/RequestSequence.h"
#include "serials/ImportCommand.h"
#include "serials/ImportFile.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/StatusLamps.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTextEdit>
#include <cmath>

namespace {

// A position as the box shows it: plain decimal, no leading zeros, no group separators.
QString PositionText(double number)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(number, 'g', 15);
}

const QString ImportFirstText = QStringLiteral("请按正确的格式，先导入正确的传感器序列号");

} // namespace

SerialWriting::SerialWriting(MainWindow& window, serial::ReceivePath& receive)
    : m_window(window)
    , m_sn(window.txtSn)
{
    connect(window.cmdFirst, &QPushButton::clicked, this, &SerialWriting::First);
    connect(window.cmdWriteNext, &QPushButton::clicked, this, &SerialWriting::WriteNext);
    connect(window.cmdWriteAllSn, &QPushButton::clicked, this, &SerialWriting::WriteAllSn);
    connect(window.cmdStopWrite, &QPushButton::clicked, this, &SerialWriting::StopWrite);
    connect(window.Timer5, &FormTimer::Timer, this, &SerialWriting::BatchTick);
    receive.setHandler(PendingKinds::WriteSerial, [this](const serial::Bytes& answer) { return WriteReply(answer); });
}

std::optional<RefusedBox> SerialWriting::WriteOneSerial()
{
    MainWindow& w = m_window;
    AppState& state = w.state;
    serial::SerialControl& comm = *w.MSComm1;

    serial::Bytes frame{0, 0x22, 0x0C, 0, 0};
    const std::pair<const QLineEdit*, std::size_t> numberBoxes[] = {
        {w.txtInputAddid, 0}, {w.txtObjChannelID, 3}, {w.txtObjSensorid, 4}};
    for (const auto& [box, index] : numberBoxes) {
        const auto byte = serial::ByteOfIntegerPart(box->text());
        if (!byte)
            return RefusedBox{box, QStringLiteral("不是 0 到 255 之间的数")};
        frame[index] = *byte;
    }
    for (const QLineEdit* box : w.txtSenseSn) {
        const auto byte = serial::HexByte(box->text());
        if (!byte)
            return RefusedBox{box, QStringLiteral("不是 00 到 FF 之间的十六进制数")};
        frame.push_back(*byte);
    }

    w.txtState->clear();
    comm.setInputLen(0);
    comm.setInBufferCount(0);
    comm.setOutBufferCount(0);
    comm.setRThreshold(1);
    w.txtCommand->clear();
    BringToFront(w.ImgYellow);
    state.PendingKind = PendingKinds::WriteSerial;

    state.CrcBytes = serial::Crc16(frame, 12);
    frame.push_back(static_cast<std::uint8_t>(state.CrcBytes.Low));
    frame.push_back(state.CrcBytes.High);
    state.ExpectedLength = 14;
    state.ThresholdCount = 14;
    state.CommandText = QString::fromLatin1(serial::CommandText(frame));
    // One less than the answer's length: the module's answer is taken as soon as 13 bytes are in.
    comm.setRThreshold(13);
    w.txtCommand->setText(state.CommandText);

    if (comm.PortOpen()) {
        BringToFront(w.imgConnected);
        comm.Output(frame);
        w.txtState->setPlainText(serial::WaitingText());
    } else {
        BringToFront(w.imgNotConnected);
    }
    return std::nullopt;
}

bool SerialWriting::writeEntry(double n, bool report)
{
    MainWindow& w = m_window;
    if (n < 1 || n > serials::MaxImportedEntries) {
        if (report)
            serial::RefuseBox(w, w.txtObjSensorid, QStringLiteral("不在导入的序列号 1 到 128 之间"));
        return false;
    }
    const QString& entry = w.state.ImportedSerials[static_cast<std::size_t>(n)];
    const QStringList fields = serials::SerialFields(entry);
    if (fields.size() < 8) {
        if (report)
            ShowAppMessage(w.dialogs, QStringLiteral("导入的第 %1 个序列号“%2”不足 8 个字节，命令未发送。")
                                          .arg(static_cast<int>(n))
                                          .arg(entry));
        return false;
    }
    FillCheckBoxes(w, fields);
    if (const auto refused = WriteOneSerial()) {
        if (report)
            serial::RefuseBox(w, refused->box, refused->what);
        return false;
    }
    return true;
}

void SerialWriting::First()
{
    MainWindow& w = m_window;
    w.txtObjSensorid->setText(QStringLiteral("1"));
    serial::StopMeasurementCycles(w);
    w.txtCommand->clear();
    // An empty entry 1 means nothing has been imported yet.
    if (w.state.ImportedSerials[1].isEmpty())
        return;
    writeEntry(1, true);
}

void SerialWriting::WriteNext()
{
    MainWindow& w = m_window;
    const AppState& state = w.state;
    serial::StopMeasurementCycles(w);

    const auto number = serial::NumberOfText(w.txtObjSensorid->text());
    if (!number) {
        serial::RefuseBox(w, w.txtObjSensorid, QStringLiteral("不是数"));
        return;
    }
    if (std::floor(*number) > 100) {
        w.dialogs.message(QStringLiteral("已是最后一个了"), ApplicationTitle, MsgIcon::None, MsgButtons::OkCancel);
        return;
    }
    double position = *number + 1;
    w.txtObjSensorid->setText(PositionText(position));
    if (position > state.SensorsPerChannel) {
        w.txtObjSensorid->setText(QStringLiteral("1"));
        return;
    }
    if (state.ImportedCount <= 0) {
        ShowAppMessage(w.dialogs, ImportFirstText);
        return;
    }
    if (std::floor(position) > state.ImportedCount) {
        position = 1;
        w.txtObjSensorid->setText(QStringLiteral("1"));
    }
    writeEntry(std::floor(position), true);
}

void SerialWriting::WriteAllSn()
{
    MainWindow& w = m_window;
    // The platform timer takes 0 to 65535 ms; anything else leaves the batch as it is.
    const auto interval = serial::RoundedOfText(w.txtTimer5->text());
    if (!interval || *interval < 0 || *interval > 65535) {
        serial::RefuseBox(w, w.txtTimer5, QStringLiteral("不是 0 到 65535 之间的毫秒数"));
        return;
    }
    serial::StopMeasurementCycles(w);
    w.txtObjSensorid->setText(QStringLiteral("0"));
    m_sn.Clear();
    // The batch starts all the same: its first tick ends it.
    if (w.state.ImportedCount == 0)
        ShowAppMessage(w.dialogs, ImportFirstText);
    w.Timer5->setInterval(static_cast<int>(*interval));
}

void SerialWriting::StopWrite()
{
    stopBatch();
}

void SerialWriting::stopBatch()
{
    m_window.Timer5->setInterval(0);
}

void SerialWriting::endBatch()
{
    stopBatch();
    m_window.dialogs.message(QStringLiteral("操作结束"), ApplicationTitle, MsgIcon::None, MsgButtons::OkCancel);
}

void SerialWriting::BatchTick()
{
    MainWindow& w = m_window;
    const AppState& state = w.state;
    const int pastLast = state.SensorsPerChannel + 1;

    const auto number = serial::NumberOfText(w.txtObjSensorid->text());
    if (!number || std::floor(*number) >= pastLast) {
        endBatch();
        return;
    }
    const double position = *number + 1;
    w.txtObjSensorid->setText(PositionText(position));
    if (position >= pastLast)
        return;
    if (std::floor(position) > state.ImportedCount) {
        endBatch();
        return;
    }
    if (!writeEntry(std::floor(position), false))
        endBatch();
}

serial::ReplyOutcome SerialWriting::WriteReply(const serial::Bytes& answer)
{
    MainWindow& w = m_window;
    const int start = m_sn.Length();
    // A stray byte or two can arrive under this kind while the threshold is low: that is no success.
    const bool written = answer.size() > 3 && answer[3] == 0x28;
    m_sn.Append(QStringLiteral("导入到 %1通道 %2#位置 %3\r\n")
                    .arg(serial::TwoDigitForm(w.txtObjChannelID->text()), serial::TwoDigitForm(w.txtObjSensorid->text()),
                         written ? QStringLiteral("[成功]") : QStringLiteral("[失败]")));
    if (written)
        m_sn.FormatRange(start, std::nullopt, QColor(0, 0, 255), false);
    else
        m_sn.FormatRange(start, std::nullopt, QColor(255, 0, 0), std::nullopt);
    return serial::ReplyOutcome::Done;
}
