#include "handlers/SerialWriting.h"

#include "handlers/BoxText.h"
#include "handlers/ImportCommand.h"
#include "handlers/RequestSequence.h"
#include "handlers/WindowContext.h"
#include "sensors/ImportFile.h"
#include "ui/Dialogs.h"
#include "ui/StatusLamps.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTextEdit>
#include <cmath>

namespace handlers {

namespace {

// A position as the box shows it: plain decimal, no leading zeros, no group separators.
QString PositionText(double number)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(number, 'g', 15);
}

QString ImportFirstText()
{
    return QCoreApplication::translate("SerialWriting", "请按正确的格式，先导入正确的传感器序列号");
}

} // namespace

SerialWriting::SerialWriting(WindowContext& window, ReceivePath& receive)
    : m_window(window)
    , m_sn(window.view.txtSn)
{
    connect(window.view.cmdFirst, &QPushButton::clicked, this, &SerialWriting::First);
    connect(window.view.cmdWriteNext, &QPushButton::clicked, this, &SerialWriting::WriteNext);
    connect(window.view.cmdWriteAllSn, &QPushButton::clicked, this, &SerialWriting::WriteAllSn);
    connect(window.view.cmdStopWrite, &QPushButton::clicked, this, &SerialWriting::StopWrite);
    connect(window.view.Timer5, &ui::FormTimer::Timer, this, &SerialWriting::BatchTick);
    // A batch on a lost line would only count positions up without writing them.
    connect(window.MSComm1, &serial::SerialControl::LineLost, this, &SerialWriting::StopWrite);
    receive.setHandler(
        PendingKinds::WriteSerial, [this](const serial::Bytes& answer) { return WriteReply(answer); },
        [this](const QString&) { reportWrite(false); });
}

std::optional<RefusedBox> SerialWriting::WriteOneSerial()
{
    WindowContext& w = m_window;
    AppState& state = w.state;
    serial::SerialControl& comm = *w.MSComm1;

    // Address, channel and position, in that order.
    std::array<std::uint8_t, 3> target{};
    const std::array<const QLineEdit*, 3> targetBoxes{w.view.txtInputAddid, w.view.txtObjChannelID, w.view.txtObjSensorid};
    for (std::size_t i = 0; i < targetBoxes.size(); ++i) {
        const auto byte = ByteOfIntegerPart(targetBoxes[i]->text());
        if (!byte)
            return RefusedBox{targetBoxes[i], tr("不是 0 到 255 之间的数")};
        target[i] = *byte;
    }
    serial::SerialNumber serialNumber{};
    for (std::size_t i = 0; i < serialNumber.size(); ++i) {
        const auto byte = sensors::HexByte(w.view.txtSenseSn[i]->text());
        if (!byte)
            return RefusedBox{w.view.txtSenseSn[i], tr("不是 00 到 FF 之间的十六进制数")};
        serialNumber[i] = *byte;
    }

    w.view.txtState->clear();
    comm.setInputLen(0);
    comm.setInBufferCount(0);
    comm.setOutBufferCount(0);
    comm.setRThreshold(1);
    w.view.txtCommand->clear();
    ui::BringToFront(w.view.ImgYellow);
    state.PendingKind = PendingKinds::WriteSerial;

    const serial::Request request = serial::WriteSerialRequest(target[0], target[1], target[2], serialNumber);
    const serial::Bytes& frame = request.frame;
    state.AwaitedAnswer = request.answer;
    m_sentPosition = target[2];
    m_sentSerial = serialNumber;
    state.CrcBytes = {frame[13], frame[14]};
    state.ExpectedLength = 14;
    state.ThresholdCount = 14;
    state.CommandText = QString::fromLatin1(serial::CommandText(frame));
    // The whole answer, checksum included, before it is judged.
    comm.setRThreshold(state.ThresholdCount);
    w.view.txtCommand->setText(state.CommandText);

    if (comm.PortOpen()) {
        ui::BringToFront(w.view.imgConnected);
        comm.Output(frame);
        w.view.txtState->setPlainText(WaitingText());
    } else {
        ui::BringToFront(w.view.imgNotConnected);
    }
    return std::nullopt;
}

bool SerialWriting::writeEntry(double n, bool report)
{
    WindowContext& w = m_window;
    if (n < 1 || n > sensors::MaxImportedEntries) {
        if (report)
            RefuseBox(w, w.view.txtObjSensorid, tr("不在导入的序列号 1 到 128 之间"));
        return false;
    }
    const QString& entry = w.state.ImportedSerials[static_cast<std::size_t>(n)];
    const QStringList fields = sensors::SerialFields(entry);
    if (fields.size() < 8) {
        if (report)
            ui::ShowAppMessage(w.dialogs, tr("导入的第 %1 个序列号“%2”不足 8 个字节，命令未发送。")
                                          .arg(static_cast<int>(n))
                                          .arg(entry));
        return false;
    }
    FillCheckBoxes(w, fields);
    if (const auto refused = WriteOneSerial()) {
        if (report)
            RefuseBox(w, refused->box, refused->what);
        return false;
    }
    return true;
}

void SerialWriting::First()
{
    WindowContext& w = m_window;
    w.view.txtObjSensorid->setText(QStringLiteral("1"));
    StopMeasurementCycles(w);
    w.view.txtCommand->clear();
    // An empty entry 1 means nothing has been imported yet.
    if (w.state.ImportedSerials[1].isEmpty())
        return;
    writeEntry(1, true);
}

void SerialWriting::WriteNext()
{
    WindowContext& w = m_window;
    const AppState& state = w.state;
    StopMeasurementCycles(w);

    const auto number = NumberOfText(w.view.txtObjSensorid->text());
    if (!number) {
        RefuseBox(w, w.view.txtObjSensorid, tr("不是数"));
        return;
    }
    if (std::floor(*number) > 100) {
        w.dialogs.message(tr("已是最后一个了"), ui::AppTitle(), ui::MsgIcon::None, ui::MsgButtons::OkCancel);
        return;
    }
    double position = *number + 1;
    w.view.txtObjSensorid->setText(PositionText(position));
    if (position > state.SensorsPerChannel) {
        w.view.txtObjSensorid->setText(QStringLiteral("1"));
        return;
    }
    if (state.ImportedCount <= 0) {
        ui::ShowAppMessage(w.dialogs, ImportFirstText());
        return;
    }
    if (std::floor(position) > state.ImportedCount) {
        position = 1;
        w.view.txtObjSensorid->setText(QStringLiteral("1"));
    }
    writeEntry(std::floor(position), true);
}

void SerialWriting::WriteAllSn()
{
    WindowContext& w = m_window;
    // The platform timer takes 0 to 65535 ms; anything else leaves the batch as it is.
    const auto interval = RoundedOfText(w.view.txtTimer5->text());
    if (!interval || *interval < 0 || *interval > 65535) {
        RefuseBox(w, w.view.txtTimer5, tr("不是 0 到 65535 之间的毫秒数"));
        return;
    }
    StopMeasurementCycles(w);
    w.view.txtObjSensorid->setText(QStringLiteral("0"));
    m_sn.Clear();
    // The batch starts all the same: its first tick ends it.
    if (w.state.ImportedCount == 0)
        ui::ShowAppMessage(w.dialogs, ImportFirstText());
    w.view.Timer5->setInterval(static_cast<int>(*interval));
}

void SerialWriting::StopWrite()
{
    stopBatch();
}

void SerialWriting::stopBatch()
{
    m_window.view.Timer5->setInterval(0);
}

void SerialWriting::endBatch()
{
    stopBatch();
    m_window.dialogs.message(tr("操作结束"), ui::AppTitle(), ui::MsgIcon::None, ui::MsgButtons::OkCancel);
}

void SerialWriting::BatchTick()
{
    WindowContext& w = m_window;
    const AppState& state = w.state;
    const int pastLast = state.SensorsPerChannel + 1;

    const auto number = NumberOfText(w.view.txtObjSensorid->text());
    if (!number || std::floor(*number) >= pastLast) {
        endBatch();
        return;
    }
    const double position = *number + 1;
    w.view.txtObjSensorid->setText(PositionText(position));
    if (position >= pastLast)
        return;
    if (std::floor(position) > state.ImportedCount) {
        endBatch();
        return;
    }
    if (!writeEntry(std::floor(position), false))
        endBatch();
}

ReplyOutcome SerialWriting::WriteReply(const serial::Bytes& answer)
{
    // Stored only when the module echoes exactly the number and position that were sent.
    reportWrite(serial::JudgeWrite(answer, m_sentPosition, m_sentSerial) == serial::WriteOutcome::Stored);
    return ReplyOutcome::Done;
}

void SerialWriting::reportWrite(bool written)
{
    WindowContext& w = m_window;
    const int start = m_sn.Length();
    m_sn.Append(tr("导入到 %1通道 %2#位置 %3")
                    .arg(TwoDigitForm(w.view.txtObjChannelID->text()), TwoDigitForm(w.view.txtObjSensorid->text()),
                         written ? tr("[成功]") : tr("[失败]"))
                + QStringLiteral("\r\n"));
    if (written)
        m_sn.FormatRange(start, std::nullopt, QColor(0, 0, 255), false);
    else
        m_sn.FormatRange(start, std::nullopt, QColor(255, 0, 0), std::nullopt);
}

} // namespace handlers
