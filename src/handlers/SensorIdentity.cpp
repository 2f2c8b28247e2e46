#include "handlers/SensorIdentity.h"

#include "core/DelimitedText.h"
#include "handlers/Measurement.h"
#include "handlers/RequestSequence.h"
#include "handlers/WindowContext.h"
#include "sensors/KnownSerials.h"
#include "sensors/Replacements.h"
#include "sensors/SensorsFile.h"
#include "ui/Dialogs.h"
#include "ui/SensorCompareWindow.h"

#include <QDateTime>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace handlers {

namespace {

constexpr std::int16_t IdentityKind = PendingKinds::SensorIdentity;

QString SerialTextOf(const serial::Bytes& answer, std::size_t offset)
{
    return QString::fromStdString(serial::SerialText(serial::SerialAt(answer, offset)));
}

QString Shown(const QString& serial)
{
    return serial.isEmpty() ? QCoreApplication::translate("SensorIdentity", "（无）") : serial;
}

} // namespace

void KeepKnownSerials(WindowContext& window, int address, int channel, const QStringList& serials)
{
    // The settings folder may be read-only; the comparison does not depend on the file.
    sensors::KeepStoredList(window.appFilePath(QString::fromLatin1(sensors::KnownSerialsFileName)), address, channel, serials);
}

SensorIdentity::SensorIdentity(WindowContext& window, ReceivePath& receive, Measurement& measurement)
    : m_window(window)
    , m_measurement(measurement)
{
    connect(window.view.cmdCompare, &QPushButton::clicked, this, &SensorIdentity::CompareClick);
    receive.setHandler(
        IdentityKind,
        [this](const serial::Bytes& answer) {
            if (Step next = std::exchange(m_next, {}))
                next(answer);
            return ReplyOutcome::Done;
        },
        [this](const QString& fault) {
            m_next = {};
            message(tr("模块的应答有误（%1），操作已停止。").arg(fault));
        });
}

void SensorIdentity::message(const QString& text)
{
    ui::ShowAppMessage(m_window.dialogs, text);
}

void SensorIdentity::send(const serial::Request& request, Step next)
{
    m_next = std::move(next);
    Command command;
    command.pendingKind = IdentityKind;
    command.request = request;
    command.answerLength = std::int16_t(request.answer.length);
    command.plainVariant = true;
    m_measurement.whenLineFree([this, command] { SendRequest(m_window, command); });
}

void SensorIdentity::readTable(std::function<void(const QStringList&)> next)
{
    send(serial::ReadSerialsRequest(m_address, m_channel, std::uint8_t(m_count)),
         [this, next = std::move(next)](const serial::Bytes& answer) {
             QStringList stored;
             for (int k = 0; k < m_count; ++k)
                 stored << SerialTextOf(answer, 3 + 8 * std::size_t(k));
             KeepKnownSerials(m_window, m_address, m_channel, stored);
             next(stored);
         });
}

void SensorIdentity::write(int position, const QString& serialText, std::function<void(bool)> next)
{
    const serial::SerialNumber serial = sensors::SerialBytes(serialText).value_or(serial::SerialNumber{});
    send(serial::WriteSerialRequest(m_address, m_channel, std::uint8_t(position), serial),
         [position, serial, next = std::move(next)](const serial::Bytes& answer) {
             next(serial::JudgeWrite(answer, std::uint8_t(position), serial) == serial::WriteOutcome::Stored);
         });
}

void SensorIdentity::CompareClick()
{
    if (!m_view) {
        m_view = new ui::SensorCompareWindow(&m_table, sensors::ComparisonTable::StateRole, &m_window.view);
        connect(m_view->cmdCompareAgain, &QPushButton::clicked, this, &SensorIdentity::Compare);
        connect(m_view->cmdCompareExport, &QPushButton::clicked, this, &SensorIdentity::ExportClick);
        connect(m_view->cmdReplace, &QPushButton::clicked, this, &SensorIdentity::ReplaceClick);
    }
    m_view->show();
    m_view->raise();
    Compare();
}

void SensorIdentity::Compare()
{
    const auto address = ByteFromBox(m_window, m_window.view.txtSta, Rounding::IntegerPart);
    if (!address)
        return;
    const auto channel = ByteFromBox(m_window, m_window.view.txtChnId, Rounding::IntegerPart);
    if (!channel)
        return;
    StopMeasurementCycles(m_window);
    m_address = *address;
    m_channel = *channel;
    m_count = std::clamp(int(m_window.state.SensorsPerChannel), 1, 160);
    // The rows shown were of the channel before: none of them may be replaced on this one.
    m_table.setComparisons({}, {});
    m_view->lblCompareNote->setText(tr("正在读取地址 %1 通道 %2 的 %3 个位置……").arg(m_address).arg(m_channel).arg(m_count));
    readTable([this](const QStringList& stored) {
        send(serial::MeasurementRequest(m_address, 3, m_channel, 1, std::uint8_t(m_count)),
             [this, stored](const serial::Bytes& values) { showComparison(stored, values); });
    });
}

void SensorIdentity::showComparison(const QStringList& stored, const serial::Bytes& values)
{
    std::vector<std::uint16_t> raw;
    for (int k = 0; k < m_count; ++k)
        raw.push_back(serial::RegisterAt(values, std::size_t(k)));
    QStringList expected;
    // Entries beyond the positions read would only show as missing.
    const int imported = std::clamp(int(m_window.state.ImportedCount), 0,
                                    std::min(m_count, int(m_window.state.ImportedSerials.size()) - 1));
    for (int i = 1; i <= imported; ++i)
        expected << m_window.state.ImportedSerials[std::size_t(i)];
    const auto rows = sensors::CompareChannel(expected, stored, sensors::FoundByMeasurement(stored, raw));
    const auto differ = std::ranges::count_if(rows, [](const sensors::PositionRow& r) {
        return r.state != sensors::PositionState::Ok;
    });
    const sensors::SensorsReading known = sensors::ReadSensorsFile(m_window.appFilePath(QString::fromLatin1(sensors::SensorsFileName)));
    m_table.setComparisons({{m_channel, rows}}, known.sensors);
    QString note = tr("地址 %1 通道 %2：%3 个位置，%4 个不正常。").arg(m_address).arg(m_channel).arg(rows.size()).arg(differ);
    if (expected.isEmpty())
        note += tr("未导入预期的序列号文件，只比较存储的和测到的。");
    m_view->lblCompareNote->setText(note);
}

void SensorIdentity::ExportClick()
{
    ui::FileDialogRequest dialog;
    dialog.title = m_view->cmdCompareExport->text();
    dialog.filter = QStringLiteral("CSV|*.csv");
    dialog.initialFolder = m_window.appFolder;
    const auto chosen = m_window.dialogs.saveFile(dialog);
    if (!chosen)
        return;
    QString error;
    if (!core::WriteWholeFile(*chosen, sensors::ComparisonCsv(m_table.comparisons()), &error))
        message(tr("比较结果“%1”保存失败：%2").arg(QDir::toNativeSeparators(*chosen), error));
}

void SensorIdentity::ReplaceClick()
{
    const QModelIndexList selected = m_view->lstCompare->selectionModel()->selectedRows();
    const auto row = selected.isEmpty() ? std::nullopt : m_table.rowAt(selected.front().row());
    if (!row || (row->second.state != sensors::PositionState::Missing && !row->second.found.isEmpty())) {
        message(tr("请先选择一个缺失或读数为“未识别”的位置。"));
        return;
    }
    const int position = row->second.position;
    const QString old = row->second.stored;
    StopMeasurementCycles(m_window);
    m_view->lblCompareNote->setText(tr("正在读入通道 %1 上接入的传感器……").arg(m_channel));
    send(serial::ReadInRequest(m_address, m_channel, std::uint8_t(position)),
         [this, position, old](const serial::Bytes& answer) {
             if (answer[3] != serial::FamilyCode) {
                 message(tr("通道 %1 上未识别到传感器：请只接入新传感器（模块一次只能读入一个），未写入任何序列号。")
                             .arg(m_channel));
                 Compare();
                 return;
             }
             replaceWith(position, old, SerialTextOf(answer, 3));
         });
}

void SensorIdentity::replaceWith(int position, const QString& old, const QString& fresh)
{
    const QString question = tr("通道 %1 位置 %2\n旧序列号：%3\n新序列号：%4\n\n把新序列号写到这个位置？")
                                 .arg(m_channel).arg(position).arg(Shown(old), fresh);
    if (m_window.dialogs.message(question, ui::AppTitle(), ui::MsgIcon::Question, ui::MsgButtons::OkCancel)
        != ui::MsgAnswer::Ok) {
        cancelReplacement(position, old);
        return;
    }
    write(position, fresh, [this, position, old, fresh](bool stored) {
        if (!stored) {
            message(tr("模块未确认位置 %1 的写入，传感器没有更换，未记录。").arg(position));
            Compare();
            return;
        }
        readTable([this, position, old, fresh](const QStringList& table) {
            const QString readBack = table.value(position - 1);
            if (readBack != fresh) {
                message(tr("位置 %1 读回的序列号是 %2，不是 %3：传感器没有更换，未记录。").arg(position).arg(readBack, fresh));
            } else {
                QString error;
                const QString log = m_window.appFilePath(QString::fromLatin1(sensors::ReplacementsFileName));
                if (!sensors::AppendReplacement(log, {QDateTime::currentDateTime(), m_address, m_channel, position, old, fresh},
                                                &error))
                    message(tr("传感器已更换，但未能记录到“%1”：%2").arg(QDir::toNativeSeparators(log), error));
            }
            Compare();
        });
    });
}

// The module may take the sensor in at the position while reading it: then the old entry goes back.
void SensorIdentity::cancelReplacement(int position, const QString& old)
{
    readTable([this, position, old](const QStringList& table) {
        const QString now = table.value(position - 1);
        if (now == old || (old.isEmpty() && sensors::IsBlankSerial(now))) {
            Compare();
            return;
        }
        const QString blank = QStringLiteral("00 00 00 00 00 00 00 00");
        write(position, old.isEmpty() ? blank : old, [this](bool) { Compare(); });
    });
}

} // namespace handlers
