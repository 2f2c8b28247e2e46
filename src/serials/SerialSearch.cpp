#include "serials/SerialSearch.h"

#include "link/BoxText.h"
#include "link/RequestSequence.h"
#include "serials/ObservationWindow.h"
#include "ui/MainWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <algorithm>

namespace {
constexpr std::uint8_t SearchFunction = 0x06;
constexpr std::uint8_t SearchSubFunction = 0x0C;
constexpr int FirstCountByte = 3;
} // namespace

SerialSearch::SerialSearch(MainWindow& window, serial::ReceivePath& receive)
    : m_window(window)
{
    connect(window.cmdAutoSearch, &QPushButton::clicked, this, &SerialSearch::SearchClick);
    receive.setHandler(PendingKinds::Search,
                                         [this](const serial::Bytes& answer) { return ShowCounts(answer); });
}

void SerialSearch::SearchClick()
{
    using serial::Rounding;
    const auto address = serial::ByteFromBox(m_window, m_window.txtSearchAdd, Rounding::HalfEven);
    if (!address)
        return;
    const auto firstChannel = serial::ByteFromBox(m_window, m_window.txtSearchChannel, Rounding::HalfEven);
    if (!firstChannel)
        return;
    const auto channels = serial::ByteFromBox(m_window, m_window.txtSearchNum, Rounding::HalfEven);
    if (!channels)
        return;

    m_window.txtShowID->hide();
    serial::Request request;
    request.pendingKind = PendingKinds::Search;
    request.header = {*address, SearchFunction, SearchSubFunction, *firstChannel, 0x01, *channels};
    request.channelCheck = true;
    request.answerLength = static_cast<std::int16_t>(*channels + 5);
    // The module expects a 0x00 after the checksum; the command box does not show it.
    request.trailer = {0x00};
    serial::SendRequest(m_window, request);
}

serial::ReplyOutcome SerialSearch::ShowCounts(const serial::Bytes& answer)
{
    ObservationWindow sn(m_window.txtSn);
    sn.Clear();
    sn.SetBaseBold(true);
    sn.Append(serial::TwoDigitForm(m_window.txtSearchAdd->text()) + QStringLiteral("#设备下：\r\n"));
    sn.FormatRange(0, 7, QColor(Qt::black), true);

    // The boxes are read again now. Only the count bytes that arrived are listed, and never the
    // checksum: the request asked for ExpectedLength - 5 counts.
    const auto firstChannel = serial::NumberOfText(m_window.txtSearchChannel->text());
    const double asked = serial::IntegerPartOfText(m_window.txtSearchNum->text()).value_or(0);
    const int present = std::min(int(answer.size()) - FirstCountByte, int(m_window.state.ExpectedLength) - 5);
    const int lines = firstChannel ? int(std::clamp(asked, 0.0, double(std::max(present, 0)))) : 0;
    for (int k = 0; k < lines; ++k) {
        sn.Append(QStringLiteral("通道") + QString::number(*firstChannel + k) + QStringLiteral(" 发现传感器个数为：")
                  + QStringLiteral("%1\r\n").arg(int(answer[std::size_t(FirstCountByte + k)]), 2, 10, QLatin1Char('0')));
    }
    sn.FormatRange(8, std::nullopt, QColor(Qt::blue), false);
    return serial::ReplyOutcome::Done;
}
