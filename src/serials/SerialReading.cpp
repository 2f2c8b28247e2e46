#include "serials/SerialReading.h"

#include "link/BoxText.h"
#include "link/RequestSequence.h"
#include "serials/ObservationWindow.h"
#include "serials/SerialListFile.h"
#include "app/DelimitedText.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <algorithm>

namespace {
constexpr std::uint8_t SerialTableFunction = 0x22;
constexpr std::uint8_t ReadStoredSerials = 0x02;
constexpr int SerialBytes = 8;
constexpr int FirstSerialByte = 3;
} // namespace

SerialReading::SerialReading(MainWindow& window, serial::ReceivePath& receive)
    : m_window(window)
{
    connect(window.cmdReadSensorID, &QPushButton::clicked, this, &SerialReading::ReadClick);
    connect(window.cmdSaveSn, &QPushButton::clicked, this, &SerialReading::SaveClick);
    connect(window.cmdClearSn, &QPushButton::clicked, this, &SerialReading::ClearClick);
    receive.setHandler(PendingKinds::ReadSerials,
                                         [this](const serial::Bytes& answer) { return ShowSerials(answer); });
}

void SerialReading::ReadClick()
{
    m_window.state.PendingKind = PendingKinds::ReadSerials;
    serial::StopMeasurementCycles(m_window);
    m_window.txtShowID->show();
    ReadSensorID();
}

void SerialReading::ReadSensorID()
{
    using serial::Rounding;
    const auto address = serial::ByteFromBox(m_window, m_window.txtSta, Rounding::IntegerPart);
    if (!address)
        return;
    const auto channel = serial::ByteFromBox(m_window, m_window.txtChnId, Rounding::IntegerPart);
    if (!channel)
        return;
    const auto count = serial::ByteFromBox(m_window, m_window.TXTsensorID, Rounding::IntegerPart);
    if (!count)
        return;
    // ReadSerials keeps no more positions than this, and a save writes from it.
    const auto maxPositions = m_window.state.ReadSerials.size();
    if (*count > maxPositions) {
        serial::RefuseBox(m_window, m_window.TXTsensorID,
                          QStringLiteral("超过了一次最多可读取的 %1 个位置").arg(maxPositions));
        return;
    }

    serial::Request request;
    request.pendingKind = PendingKinds::ReadSerials;
    request.header = {*address, SerialTableFunction, ReadStoredSerials, *channel, 0x00, *count};
    request.answerLength = static_cast<std::int16_t>(SerialBytes * *count + 5);
    request.plainVariant = true;
    serial::SendRequest(m_window, request);
}

serial::ReplyOutcome SerialReading::ShowSerials(const serial::Bytes& answer)
{
    ObservationWindow sn(m_window.txtSn);
    sn.Clear();
    sn.Append(serial::TwoDigitForm(m_window.txtSta->text()) + QStringLiteral("#设备,通道")
              + serial::TwoDigitForm(m_window.txtChnId->text()) + QStringLiteral("下：\r\n")
              + m_window.TXTsensorID->text() + QStringLiteral("\r\n"));
    sn.FormatRange(0, 12, QColor(Qt::black), false);

    ObservationWindow numbers(m_window.txtShowID);
    numbers.SetText(QStringLiteral("  \r\n\r\n"));

    // The box is read again now; it may have changed since the request went out. Positions
    // beyond the table are never listed.
    const double asked = serial::IntegerPartOfText(m_window.TXTsensorID->text()).value_or(0);
    const int positions = static_cast<int>(std::clamp(asked, 0.0, double(m_window.state.ReadSerials.size())));
    for (int i = 0; i < positions; ++i) {
        numbers.Append(QStringLiteral("%1\r\n").arg(i + 1, 2, 10, QLatin1Char('0')));
        const std::size_t first = FirstSerialByte + std::size_t(SerialBytes) * i;
        QString line;
        for (std::size_t p = first; p < first + SerialBytes; ++p) {
            if (p >= answer.size()) {
                // The answer ran out: what is shown stays, this position is not stored.
                sn.Append(line);
                return serial::ReplyOutcome::EndedEarly;
            }
            line += (p == first ? QLatin1Char('"') : QLatin1Char(' ')) + QString::fromLatin1(serial::FormatHex(answer[p]));
        }
        m_window.state.ReadSerials[std::size_t(i)] =
            QString::fromLatin1(serial::SerialText(std::span(answer).subspan(first, SerialBytes)));
        sn.Append(line + QStringLiteral("\"\r\n"));
    }
    return serial::ReplyOutcome::Done;
}

void SerialReading::SaveClick()
{
    serial::StopMeasurementCycles(m_window);

    const QString countText = m_window.TXTsensorID->text();
    const auto count = serial::IntegerPartOfText(countText);
    const auto entries = serial::RoundedOfText(countText);
    const double maxPositions = double(m_window.state.ReadSerials.size());
    if (!count || !entries || *count < 0 || *entries < 0 || *count > maxPositions || *entries > maxPositions) {
        ShowAppMessage(m_window.dialogs, QStringLiteral("“%1”中的“%2”不是 0 到 %3 之间的数，序列号未保存。")
                                             .arg(m_window.TXTsensorID->accessibleName(), countText)
                                             .arg(maxPositions));
        return;
    }

    FileDialogRequest dialog;
    dialog.title = m_window.cmdSaveSn->text();
    dialog.filter = QStringLiteral("txt|*.txt");
    dialog.initialFolder = QDir(m_window.appFolder).filePath(QStringLiteral("txt")) + QLatin1Char('/');
    const auto chosen = m_window.dialogs.saveFile(dialog);
    if (!chosen)
        return;

    const QString fileName = SerialListFileName(*chosen);
    const QByteArray text = SerialListText(static_cast<qint64>(*count),
                                           std::span(m_window.state.ReadSerials).first(std::size_t(*entries)));
    QString error;
    if (!WriteWholeFile(fileName, text, &error))
        ShowAppMessage(m_window.dialogs, QStringLiteral("序列号文件“%1”保存失败：%2").arg(QDir::toNativeSeparators(fileName), error));
}

void SerialReading::ClearClick()
{
    ObservationWindow(m_window.txtSn).Clear();
}
