#include "handlers/SerialSearch.h"

#include "handlers/BoxText.h"
#include "handlers/RequestSequence.h"
#include "handlers/WindowContext.h"
#include "ui/ObservationWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <algorithm>

namespace handlers {

SerialSearch::SerialSearch(WindowContext& window, ReceivePath& receive)
    : m_window(window)
{
    connect(window.view.cmdAutoSearch, &QPushButton::clicked, this, &SerialSearch::SearchClick);
    receive.setHandler(
        PendingKinds::Search, [this](const serial::Bytes& answer) { return ShowCounts(answer); },
        [this](const QString& fault) { showHeader().AppendFailure(fault); });
}

void SerialSearch::SearchClick()
{
    const auto address = ByteFromBox(m_window, m_window.view.txtSearchAdd, Rounding::HalfEven);
    if (!address)
        return;
    const auto firstChannel = ByteFromBox(m_window, m_window.view.txtSearchChannel, Rounding::HalfEven);
    if (!firstChannel)
        return;
    const auto channels = ByteFromBox(m_window, m_window.view.txtSearchNum, Rounding::HalfEven);
    if (!channels)
        return;

    m_window.view.txtShowID->hide();
    Command command;
    command.pendingKind = PendingKinds::Search;
    command.request = serial::SearchRequest(*address, *firstChannel, *channels);
    command.channelCheck = true;
    command.answerLength = static_cast<std::int16_t>(*channels + 5);
    SendRequest(m_window, command);
}

ui::ObservationWindow SerialSearch::showHeader()
{
    ui::ObservationWindow sn(m_window.view.txtSn);
    sn.Clear();
    sn.SetBaseBold(true);
    sn.Append(DeviceHeaderLine(m_window.view.txtSearchAdd->text()));
    sn.FormatRange(0, DeviceHeaderLength(), QColor(Qt::black), true);
    return sn;
}

ReplyOutcome SerialSearch::ShowCounts(const serial::Bytes& answer)
{
    ui::ObservationWindow sn = showHeader();

    // The boxes are read again now. Only the count bytes that arrived are listed, and never the
    // checksum: the request asked for ExpectedLength - 5 counts.
    const auto firstChannel = NumberOfText(m_window.view.txtSearchChannel->text());
    const double asked = IntegerPartOfText(m_window.view.txtSearchNum->text()).value_or(0);
    const int present = std::min(int(answer.size()) - int(serial::FirstDataByte), int(m_window.state.ExpectedLength) - 5);
    const int lines = firstChannel ? int(std::clamp(asked, 0.0, double(std::max(present, 0)))) : 0;
    for (int k = 0; k < lines; ++k) {
        sn.Append(tr("通道") + QString::number(*firstChannel + k) + tr(" 发现传感器个数为：")
                  + QStringLiteral("%1\r\n").arg(int(answer[serial::FirstDataByte + std::size_t(k)]), 2, 10, QLatin1Char('0')));
    }
    sn.FormatRange(DeviceHeaderLength() + 1, std::nullopt, QColor(Qt::blue), false);
    return ReplyOutcome::Done;
}

} // namespace handlers
