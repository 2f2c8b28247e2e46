#include "handlers/SerialReading.h"

#include "core/DelimitedText.h"
#include "handlers/BoxText.h"
#include "handlers/RequestSequence.h"
#include "handlers/WindowContext.h"
#include "sensors/SerialListFile.h"
#include "ui/Dialogs.h"
#include "ui/ObservationWindow.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <algorithm>

namespace handlers {

SerialReading::SerialReading(WindowContext& window, ReceivePath& receive)
    : m_window(window)
{
    connect(window.view.cmdReadSensorID, &QPushButton::clicked, this, &SerialReading::ReadClick);
    connect(window.view.cmdSaveSn, &QPushButton::clicked, this, &SerialReading::SaveClick);
    connect(window.view.cmdClearSn, &QPushButton::clicked, this, &SerialReading::ClearClick);
    receive.setHandler(
        PendingKinds::ReadSerials, [this](const serial::Bytes& answer) { return ShowSerials(answer); },
        [this](const QString& fault) {
            // A later save must not write an earlier read as if it were this one.
            m_window.state.ReadSerials.fill(QString());
            showHeader().AppendFailure(fault);
        });
}

void SerialReading::ReadClick()
{
    m_window.state.PendingKind = PendingKinds::ReadSerials;
    StopMeasurementCycles(m_window);
    m_window.view.txtShowID->show();
    ReadSensorID();
}

void SerialReading::ReadSensorID()
{
    const auto address = ByteFromBox(m_window, m_window.view.txtSta, Rounding::IntegerPart);
    if (!address)
        return;
    const auto channel = ByteFromBox(m_window, m_window.view.txtChnId, Rounding::IntegerPart);
    if (!channel)
        return;
    const auto count = ByteFromBox(m_window, m_window.view.TXTsensorID, Rounding::IntegerPart);
    if (!count)
        return;
    // ReadSerials keeps no more positions than this, and a save writes from it.
    const auto maxPositions = m_window.state.ReadSerials.size();
    if (*count > maxPositions) {
        RefuseBox(m_window, m_window.view.TXTsensorID,
                          tr("超过了一次最多可读取的 %1 个位置").arg(maxPositions));
        return;
    }

    Command command;
    command.pendingKind = PendingKinds::ReadSerials;
    command.request = serial::ReadSerialsRequest(*address, *channel, *count);
    command.answerLength = static_cast<std::int16_t>(command.request.answer.length);
    command.plainVariant = true;
    SendRequest(m_window, command);
}

ui::ObservationWindow SerialReading::showHeader()
{
    ui::ObservationWindow sn(m_window.view.txtSn);
    sn.Clear();
    const QString device = tr("#设备,通道");
    const QString below = tr("下：");
    sn.Append(TwoDigitForm(m_window.view.txtSta->text()) + device + TwoDigitForm(m_window.view.txtChnId->text())
              + below + QStringLiteral("\r\n") + m_window.view.TXTsensorID->text() + QStringLiteral("\r\n"));
    // The first line without its line end, counting two digits for the address and the channel.
    sn.FormatRange(0, 2 + int(device.size()) + 2 + int(below.size()), QColor(Qt::black), false);
    ui::ObservationWindow(m_window.view.txtShowID).SetText(QStringLiteral("  \r\n\r\n"));
    return sn;
}

ReplyOutcome SerialReading::ShowSerials(const serial::Bytes& answer)
{
    ui::ObservationWindow sn = showHeader();
    ui::ObservationWindow numbers(m_window.view.txtShowID);

    // The box is read again now; it may have changed since the request went out. Positions
    // beyond the table are never listed.
    const double asked = IntegerPartOfText(m_window.view.TXTsensorID->text()).value_or(0);
    const int positions = static_cast<int>(std::clamp(asked, 0.0, double(m_window.state.ReadSerials.size())));
    for (int i = 0; i < positions; ++i) {
        numbers.Append(QStringLiteral("%1\r\n").arg(i + 1, 2, 10, QLatin1Char('0')));
        const std::size_t first = serial::FirstDataByte + serial::SerialSize * std::size_t(i);
        QString line;
        for (std::size_t p = first; p < first + serial::SerialSize; ++p) {
            if (p >= answer.size()) {
                // The answer ran out: what is shown stays, this position is not stored.
                sn.Append(line);
                return ReplyOutcome::EndedEarly;
            }
            line += (p == first ? QLatin1Char('"') : QLatin1Char(' ')) + QString::fromLatin1(serial::FormatHex(answer[p]));
        }
        m_window.state.ReadSerials[std::size_t(i)] =
            QString::fromLatin1(serial::SerialText(std::span(answer).subspan(first, serial::SerialSize)));
        sn.Append(line + QStringLiteral("\"\r\n"));
    }
    const auto address = ByteOfIntegerPart(m_window.view.txtSta->text());
    const auto channel = ByteOfIntegerPart(m_window.view.txtChnId->text());
    if (address && channel)
        KeepKnownSerials(m_window, *address, *channel,
                         QStringList(m_window.state.ReadSerials.begin(), m_window.state.ReadSerials.begin() + positions));
    return ReplyOutcome::Done;
}

void SerialReading::SaveClick()
{
    StopMeasurementCycles(m_window);

    const QString countText = m_window.view.TXTsensorID->text();
    const auto count = IntegerPartOfText(countText);
    const auto entries = RoundedOfText(countText);
    const double maxPositions = double(m_window.state.ReadSerials.size());
    if (!count || !entries || *count < 0 || *entries < 0 || *count > maxPositions || *entries > maxPositions) {
        ui::ShowAppMessage(m_window.dialogs, tr("“%1”中的“%2”不是 0 到 %3 之间的数，序列号未保存。")
                                             .arg(m_window.view.TXTsensorID->accessibleName(), countText)
                                             .arg(maxPositions));
        return;
    }

    ui::FileDialogRequest dialog;
    dialog.title = m_window.view.cmdSaveSn->text();
    dialog.filter = QStringLiteral("txt|*.txt");
    dialog.initialFolder = QDir(m_window.appFolder).filePath(QStringLiteral("txt")) + QLatin1Char('/');
    const auto chosen = m_window.dialogs.saveFile(dialog);
    if (!chosen)
        return;

    const QString fileName = sensors::SerialListFileName(*chosen);
    const QByteArray text = sensors::SerialListText(static_cast<qint64>(*count),
                                           std::span(m_window.state.ReadSerials).first(std::size_t(*entries)));
    QString error;
    if (!core::WriteWholeFile(fileName, text, &error))
        ui::ShowAppMessage(m_window.dialogs, tr("序列号文件“%1”保存失败：%2").arg(QDir::toNativeSeparators(fileName), error));
}

void SerialReading::ClearClick()
{
    ui::ObservationWindow(m_window.view.txtSn).Clear();
}

} // namespace handlers
