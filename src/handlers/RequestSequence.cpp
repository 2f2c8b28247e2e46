#include "handlers/RequestSequence.h"

#include "handlers/BoxText.h"
#include "handlers/WindowContext.h"
#include "sensors/KnownSerials.h"
#include "ui/Dialogs.h"
#include "ui/StatusLamps.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTextEdit>
#include <algorithm>

namespace handlers {

QString WaitingText()
{
    return QCoreApplication::translate("RequestSequence", "等待响应中...(如果3秒内未响应，请检查命令或硬件！)");
}

QString PortNotOpenText(const WindowContext& window)
{
    return QCoreApplication::translate("RequestSequence", "端口未打开：COM%1，未发送。请在“仪器设置”页打开端口。")
        .arg(window.MSComm1->CommPort());
}

void ShowPortNotOpen(WindowContext& window)
{
    ui::BringToFront(window.view.imgNotConnected);
    window.view.txtState->setPlainText(PortNotOpenText(window));
}

void KeepKnownSerials(WindowContext& window, int address, int channel, const QStringList& serials)
{
    // The settings folder may be read-only; nothing the window shows depends on the file.
    sensors::KeepStoredList(window.appFilePath(QString::fromLatin1(sensors::KnownSerialsFileName)), address, channel, serials);
}

void StopMeasurementCycles(WindowContext& window)
{
    window.view.Timer7->setEnabled(false);
    window.view.Timer2->setEnabled(false);
}

void PaintGroupAwaited(WindowContext& window, int group, bool emptyThem)
{
    for (int r = 0; r < window.state.SensorsPerChannel; ++r) {
        ui::GridItem* box = window.view.grid.box(group, r);
        if (!box)
            break;
        box->setForeColor(Qt::red);
        if (emptyThem)
            box->setText(QString());
    }
}

void RefuseBox(WindowContext& window, const QLineEdit* box, const QString& what)
{
    ui::ShowAppMessage(window.dialogs, QCoreApplication::translate("RequestSequence", "“%1”中的“%2”%3，命令未发送。")
                                       .arg(box->accessibleName(), box->text(), what));
}

namespace {

QString DeviceWord()
{
    return QCoreApplication::translate("RequestSequence", "#设备下：");
}

} // namespace

QString DeviceHeaderLine(const QString& addressText)
{
    return TwoDigitForm(addressText) + DeviceWord() + QStringLiteral("\r\n");
}

int DeviceHeaderLength()
{
    return 2 + int(DeviceWord().size());
}

std::optional<std::uint8_t> ByteFromBox(WindowContext& window, const QLineEdit* box, Rounding rounding)
{
    const auto byte = rounding == Rounding::IntegerPart ? ByteOfIntegerPart(box->text()) : ByteRounded(box->text());
    if (!byte)
        RefuseBox(window, box, QCoreApplication::translate("RequestSequence", "不是 0 到 255 之间的数"));
    return byte;
}

bool SendRequest(WindowContext& window, const Command& command)
{
    AppState& state = window.state;
    serial::SerialControl& comm = *window.MSComm1;

    state.PendingKind = command.pendingKind;
    state.AwaitedAnswer = command.request.answer;
    if (!command.plainVariant)
        StopMeasurementCycles(window);
    window.view.txtState->clear();
    if (!command.plainVariant)
        PaintGroupAwaited(window, 1, false);
    state.CommandText.clear();

    if (command.channelCheck) {
        const auto channel = IntegerPartOfText(window.view.txtObjChnid->text());
        if (!channel) {
            RefuseBox(window, window.view.txtObjChnid, QCoreApplication::translate("RequestSequence", "不是数"));
            return false;
        }
        if (*channel == 0) {
            ui::ShowAppMessage(window.dialogs, QCoreApplication::translate("RequestSequence", "请指定正确的模块及通道编号"));
            return false;
        }
    }

    comm.setInBufferCount(0);
    comm.setInputLen(0);
    comm.setRThreshold(0);

    const serial::Bytes& frame = command.request.frame;
    constexpr std::size_t ShownLength = 8; // header and checksum; a trailer goes out unseen
    state.CrcBytes = {frame[6], frame[7]};

    if (command.answerLength) {
        state.ExpectedLength = *command.answerLength;
        state.ThresholdCount = *command.answerLength;
    } else {
        // 255, not 256, per count byte: the module's own rule. Bounded to 16 bits.
        const int expected = 255 * frame[4] + 2 * frame[5] + 5;
        state.ExpectedLength = static_cast<std::int16_t>(std::min(expected, 32767));
        state.ThresholdCount = static_cast<std::int16_t>(2 * frame[5] + 5);
    }
    if (command.plainVariant)
        comm.setInputLen(state.ExpectedLength);

    state.CommandText = QString::fromLatin1(serial::CommandText(std::span(frame).first(ShownLength)));
    comm.setRThreshold(command.receiveThreshold.value_or(state.ThresholdCount));
    window.view.txtCommand->setText(state.CommandText);

    if (comm.PortOpen()) {
        ui::BringToFront(window.view.imgConnected);
        comm.Output(frame);
        window.view.txtState->setPlainText(WaitingText());
    } else {
        ShowPortNotOpen(window);
    }
    return true;
}

} // namespace handlers
