#include "serials/ManualReadIn.h"

#include "link/BoxText.h"
#include "link/RequestSequence.h"
#include "serials/ObservationWindow.h"
#include "ui/MainWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {
constexpr std::uint8_t SerialTableFunction = 0x22;
constexpr std::uint8_t ReadInAttached = 0x01;
constexpr std::uint8_t SerialWords = 0x04;
constexpr std::int16_t ReadInAnswerLength = 2 * SerialWords + 5;
constexpr std::size_t FirstSerialByte = 3;
constexpr std::size_t SerialBytes = 8;
// The 1-Wire family code of the module's temperature sensors.
constexpr std::uint8_t SensorFamily = 0x28;
} // namespace

ManualReadIn::ManualReadIn(MainWindow& window, serial::ReceivePath& receive)
    : m_window(window)
{
    connect(window.cmdAutoInput, &QPushButton::clicked, this, &ManualReadIn::ReadInClick);
    receive.setHandler(PendingKinds::ManualReadIn,
                                         [this](const serial::Bytes& answer) { return ShowSerial(answer); });
}

void ManualReadIn::ReadInClick()
{
    using serial::Rounding;
    const auto address = serial::ByteFromBox(m_window, m_window.txtObjStationID, Rounding::IntegerPart);
    if (!address)
        return;
    const auto channel = serial::ByteFromBox(m_window, m_window.txtObjChnid, Rounding::IntegerPart);
    if (!channel)
        return;
    const auto position = serial::ByteFromBox(m_window, m_window.txtSensorReadID, Rounding::IntegerPart);
    if (!position)
        return;

    m_window.txtShowID->hide();
    serial::Request request;
    request.pendingKind = PendingKinds::ManualReadIn;
    request.header = {*address, SerialTableFunction, ReadInAttached, *channel, *position, SerialWords};
    request.channelCheck = true;
    request.answerLength = ReadInAnswerLength;
    if (!serial::SendRequest(m_window, request))
        return;
    m_position = *position;

    // Moves on whether or not the frame went out, so the next sensor gets the next position.
    const double number = serial::NumberOfText(m_window.txtSensorReadID->text()).value_or(0);
    m_window.txtSensorReadID->setText(number >= m_window.state.SensorsPerChannel ? QStringLiteral("1")
                                                                                   : QString::number(number + 1));
}

serial::ReplyOutcome ManualReadIn::ShowSerial(const serial::Bytes& answer)
{
    // A short answer shows the bytes that came and counts as not recognised.
    const std::size_t end = std::min(answer.size(), FirstSerialByte + SerialBytes);
    const std::span<const std::uint8_t> serialBytes =
        end > FirstSerialByte ? std::span(answer).subspan(FirstSerialByte, end - FirstSerialByte)
                              : std::span<const std::uint8_t>();
    const bool recognised = serialBytes.size() == SerialBytes && serialBytes[0] == SensorFamily;
    const QColor colour = recognised ? QColor(0, 0, 255) : QColor(255, 0, 0);

    ObservationWindow sn(m_window.txtSn);
    sn.Clear();
    sn.SetBaseBold(true);
    sn.Append(serial::TwoDigitForm(m_window.txtObjStationID->text()) + QStringLiteral("#设备下：\r\n"));
    sn.FormatRange(0, 7, QColor(Qt::black), false);
    sn.Append(QStringLiteral("通道 ") + serial::TwoDigitForm(m_window.txtObjChnid->text()) + QStringLiteral(" 编号")
              + serial::TwoDigitForm(QString::number(m_position)) + QStringLiteral(" ->序列号：")
              + (recognised ? QStringLiteral("识别  [成功]") : QStringLiteral("识别  [失败]")) + QStringLiteral("\r\n"));
    sn.Append(QLatin1Char('"') + QString::fromLatin1(serial::SerialText(serialBytes)) + QStringLiteral("\"\r\n"));
    sn.FormatRange(8, std::nullopt, colour, std::nullopt);
    return serial::ReplyOutcome::Done;
}
