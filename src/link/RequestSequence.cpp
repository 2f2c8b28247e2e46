#include "link/RequestSequence.h"

#include "link/BoxText.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/StatusLamps.h"

#include <QLineEdit>
#include <QTextEdit>
#include <algorithm>

namespace serial {

QString WaitingText()
{
    return QStringLiteral("等待响应中...(如果3秒内未响应，请检查命令或硬件！)");
}

void StopMeasurementCycles(MainWindow& window)
{
    window.Timer7->setEnabled(false);
    window.Timer2->setEnabled(false);
}

void PaintGroupAwaited(MainWindow& window, int group, bool emptyThem)
{
    for (int r = 0; r < window.state.SensorsPerChannel; ++r) {
        GridItem* box = window.grid.box(group, r);
        if (!box)
            break;
        box->setForeColor(Qt::red);
        if (emptyThem)
            box->setText(QString());
    }
}

void RefuseBox(MainWindow& window, const QLineEdit* box, const QString& what)
{
    ShowAppMessage(window.dialogs, QStringLiteral("“%1”中的“%2”%3，命令未发送。")
                                       .arg(box->accessibleName(), box->text(), what));
}

std::optional<std::uint8_t> ByteFromBox(MainWindow& window, const QLineEdit* box, Rounding rounding)
{
    const auto byte = rounding == Rounding::IntegerPart ? ByteOfIntegerPart(box->text()) : ByteRounded(box->text());
    if (!byte)
        RefuseBox(window, box, QStringLiteral("不是 0 到 255 之间的数"));
    return byte;
}

bool SendRequest(MainWindow& window, const Request& request)
{
    AppState& state = window.state;
    SerialControl& comm = *window.MSComm1;

    state.PendingKind = request.pendingKind;
    if (!request.plainVariant)
        StopMeasurementCycles(window);
    window.txtState->clear();
    if (!request.plainVariant)
        PaintGroupAwaited(window, 1, false);
    state.CommandText.clear();

    if (request.channelCheck) {
        const auto channel = IntegerPartOfText(window.txtObjChnid->text());
        if (!channel) {
            RefuseBox(window, window.txtObjChnid, QStringLiteral("不是数"));
            return false;
        }
        if (*channel == 0) {
            ShowAppMessage(window.dialogs, QStringLiteral("请指定正确的模块及通道编号"));
            return false;
        }
    }

    comm.setInBufferCount(0);
    comm.setInputLen(0);
    comm.setRThreshold(0);

    Bytes frame(request.header.begin(), request.header.end());
    state.CrcBytes = Crc16(frame, 5);
    frame.push_back(static_cast<std::uint8_t>(state.CrcBytes.Low));
    frame.push_back(state.CrcBytes.High);

    if (request.answerLength) {
        state.ExpectedLength = *request.answerLength;
        state.ThresholdCount = *request.answerLength;
    } else {
        // 255, not 256, per count byte: the module's own rule. Bounded to 16 bits.
        const int expected = 255 * frame[4] + 2 * frame[5] + 5;
        state.ExpectedLength = static_cast<std::int16_t>(std::min(expected, 32767));
        state.ThresholdCount = static_cast<std::int16_t>(2 * frame[5] + 5);
    }
    if (request.plainVariant)
        comm.setInputLen(state.ExpectedLength);

    state.CommandText = QString::fromLatin1(CommandText(frame));
    comm.setRThreshold(request.receiveThreshold.value_or(state.ThresholdCount));
    window.txtCommand->setText(state.CommandText);

    if (comm.PortOpen()) {
        BringToFront(window.imgConnected);
        frame.insert(frame.end(), request.trailer.begin(), request.trailer.end());
        comm.Output(frame);
        window.txtState->setPlainText(WaitingText());
    } else {
        BringToFront(window.imgNotConnected);
    }
    return true;
}

} // namespace serial
