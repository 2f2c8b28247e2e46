#include "handlers/SensorIdentity.h"

#include "core/DelimitedText.h"
#include "handlers/RequestSequence.h"
#include "handlers/WindowContext.h"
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

QString Shown(const QString& serial)
{
    return serial.isEmpty() ? QCoreApplication::translate("SensorIdentity", "（无）") : serial;
}

} // namespace

SensorIdentity::SensorIdentity(WindowContext& window, ReceivePath& receive, Measurement& measurement)
    : m_window(window)
    , m_runner(window, receive, measurement)
{
    connect(window.view.cmdCompare, &QPushButton::clicked, this, &SensorIdentity::CompareClick);
}

void SensorIdentity::message(const QString& text)
{
    ui::ShowAppMessage(m_window.dialogs, text);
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
    QStringList expected;
    // Entries beyond the positions read would only show as missing.
    const int imported = std::clamp(int(m_window.state.ImportedCount), 0,
                                    std::min(m_count, int(m_window.state.ImportedSerials.size()) - 1));
    for (int i = 1; i <= imported; ++i)
        expected << m_window.state.ImportedSerials[std::size_t(i)];
    m_replacing.reset();
    m_comparing.emplace(m_address, m_channel, m_count, expected);
    m_comparing->keepListsWith([this](const procedures::StoredList& list) {
        KeepKnownSerials(m_window, list.address, list.channel, list.serials);
    });
    m_runner.run(*m_comparing, [this] { showComparison(); }, [this](const QString& fault) { stopped(fault); });
}

void SensorIdentity::stopped(const QString& fault)
{
    message(tr("模块的应答有误（%1），操作已停止。").arg(fault));
}

void SensorIdentity::showComparison()
{
    if (!m_comparing->result())
        return;
    const std::vector<sensors::PositionRow>& rows = *m_comparing->result();
    const QStringList& expected = m_comparing->expected();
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
    StopMeasurementCycles(m_window);
    m_view->lblCompareNote->setText(tr("正在读入通道 %1 上接入的传感器……").arg(m_channel));
    m_comparing.reset();
    m_replacing.emplace(m_address, m_channel, position, m_count);
    m_replacing->keepListsWith([this](const procedures::StoredList& list) {
        KeepKnownSerials(m_window, list.address, list.channel, list.serials);
    });
    m_runner.run(*m_replacing, [this] { replacementPaused(); }, [this](const QString& fault) { stopped(fault); });
}

void SensorIdentity::replacementPaused()
{
    using Outcome = procedures::ReplaceSensor::Outcome;
    const procedures::ReplaceSensor& r = *m_replacing;
    switch (r.outcome()) {
    case Outcome::AwaitingDecision: {
        const QString question = tr("通道 %1 位置 %2\n旧序列号：%3\n新序列号：%4\n\n把新序列号写到这个位置？")
                                     .arg(m_channel).arg(r.position()).arg(Shown(r.old()), r.fresh());
        m_replacing->decide(m_window.dialogs.message(question, ui::AppTitle(), ui::MsgIcon::Question,
                                                     ui::MsgButtons::OkCancel) == ui::MsgAnswer::Ok);
        m_runner.resume();
        return;
    }
    case Outcome::NoSensor:
        message(tr("通道 %1 上未识别到传感器：请只接入新传感器（模块一次只能读入一个），未写入任何序列号。").arg(m_channel));
        break;
    case Outcome::NotStored:
        message(tr("模块未确认位置 %1 的写入，传感器没有更换，未记录。").arg(r.position()));
        break;
    case Outcome::ReadBackDiffers:
        message(tr("位置 %1 读回的序列号是 %2，不是 %3：传感器没有更换，未记录。").arg(r.position()).arg(r.readBack(), r.fresh()));
        break;
    case Outcome::Replaced: {
        QString error;
        const QString log = m_window.appFilePath(QString::fromLatin1(sensors::ReplacementsFileName));
        if (!sensors::AppendReplacement(log, {QDateTime::currentDateTime(), m_address, m_channel, r.position(), r.old(), r.fresh()},
                                        &error))
            message(tr("传感器已更换，但未能记录到“%1”：%2").arg(QDir::toNativeSeparators(log), error));
        break;
    }
    case Outcome::Running:
    case Outcome::Failed:
    case Outcome::Cancelled:
    case Outcome::Restored:
    case Outcome::NotRestored:
        break;
    }
    Compare();
}

} // namespace handlers
