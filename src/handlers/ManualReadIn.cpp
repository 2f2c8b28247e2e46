#include "handlers/ManualReadIn.h"

#include "handlers/BoxText.h"
#include "handlers/RequestSequence.h"
#include "handlers/WindowContext.h"
#include "ui/ObservationWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace handlers {

ManualReadIn::ManualReadIn(WindowContext& window, ReceivePath& receive)
    : m_window(window)
{
    connect(window.view.cmdAutoInput, &QPushButton::clicked, this, &ManualReadIn::ReadInClick);
    receive.setHandler(
        PendingKinds::ManualReadIn, [this](const serial::Bytes& answer) { return ShowSerial(answer); },
        [this](const QString& fault) { showResult(false).AppendFailure(fault); });
}

void ManualReadIn::ReadInClick()
{
    const auto address = ByteFromBox(m_window, m_window.view.txtObjStationID, Rounding::IntegerPart);
    if (!address)
        return;
    const auto channel = ByteFromBox(m_window, m_window.view.txtObjChnid, Rounding::IntegerPart);
    if (!channel)
        return;
    const auto position = ByteFromBox(m_window, m_window.view.txtSensorReadID, Rounding::IntegerPart);
    if (!position)
        return;

    m_window.view.txtShowID->hide();
    Command command;
    command.pendingKind = PendingKinds::ManualReadIn;
    command.request = serial::ReadInRequest(*address, *channel, *position);
    command.channelCheck = true;
    command.answerLength = std::int16_t(command.request.answer.length);
    if (!SendRequest(m_window, command))
        return;
    m_position = *position;

    // Moves on whether or not the frame went out, so the next sensor gets the next position.
    const double number = NumberOfText(m_window.view.txtSensorReadID->text()).value_or(0);
    m_window.view.txtSensorReadID->setText(number >= m_window.state.SensorsPerChannel ? QStringLiteral("1")
                                                                                   : QString::number(number + 1));
}

ReplyOutcome ManualReadIn::ShowSerial(const serial::Bytes& answer)
{
    // A short answer shows the bytes that came and counts as not recognised.
    const std::size_t end = std::min(answer.size(), serial::FirstDataByte + serial::SerialSize);
    const std::span<const std::uint8_t> serialBytes =
        end > serial::FirstDataByte ? std::span(answer).subspan(serial::FirstDataByte, end - serial::FirstDataByte)
                                    : std::span<const std::uint8_t>();
    const bool recognised = serialBytes.size() == serial::SerialSize && serial::DecodeReadIn(answer).recognised;
    ui::ObservationWindow sn = showResult(recognised);
    sn.Append(QLatin1Char('"') + QString::fromLatin1(serial::SerialText(serialBytes)) + QStringLiteral("\"\r\n"));
    sn.FormatRange(DeviceHeaderLength() + 1, std::nullopt, recognised ? QColor(0, 0, 255) : QColor(255, 0, 0), std::nullopt);
    return ReplyOutcome::Done;
}

ui::ObservationWindow ManualReadIn::showResult(bool recognised)
{
    ui::ObservationWindow sn(m_window.view.txtSn);
    sn.Clear();
    sn.SetBaseBold(true);
    sn.Append(DeviceHeaderLine(m_window.view.txtObjStationID->text()));
    sn.FormatRange(0, DeviceHeaderLength(), QColor(Qt::black), false);
    sn.Append(tr("通道 ") + TwoDigitForm(m_window.view.txtObjChnid->text()) + tr(" 编号")
              + TwoDigitForm(QString::number(m_position)) + tr(" ->序列号：")
              + (recognised ? tr("识别  [成功]") : tr("识别  [失败]")) + QStringLiteral("\r\n"));
    if (!recognised)
        sn.FormatRange(DeviceHeaderLength() + 1, std::nullopt, QColor(255, 0, 0), std::nullopt);
    return sn;
}

} // namespace handlers
