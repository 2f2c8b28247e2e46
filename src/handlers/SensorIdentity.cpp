#include "handlers/SensorIdentity.h"

#include "core/DelimitedText.h"
#include "handlers/RequestSequence.h"
#include "handlers/WindowContext.h"
#include "sensors/Replacements.h"
#include "sensors/SensorsFile.h"
#include "serial/ModuleLayout.h"
#include "ui/Dialogs.h"
#include "ui/SensorCompareWindow.h"

#include <QDateTime>
#include <QDir>
#include <QComboBox>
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
        // At first the channel of the reading panel; from then on the window's own.
        bool ok = false;
        const int panelChannel = m_window.view.txtChnId->text().trimmed().toInt(&ok);
        if (ok)
            m_view->setChannel(panelChannel);
        connect(m_view->cboCompareChannel, &QComboBox::currentIndexChanged, this, &SensorIdentity::Compare);
        connect(m_view->cmdCompareAgain, &QPushButton::clicked, this, &SensorIdentity::Compare);
        connect(m_view->cmdCompareExport, &QPushButton::clicked, this, &SensorIdentity::ExportClick);
        connect(m_view->cmdReplace, &QPushButton::clicked, this, &SensorIdentity::ReplaceClick);
    }
    m_view->show();
    m_view->raise();
    Compare();
}

void SensorIdentity::run(procedures::Procedure& procedure, std::function<void()> paused)
{
    m_busy = true;
    procedure.keepListsWith([this](const procedures::StoredList& list) {
        KeepKnownSerials(m_window, list.address, list.channel, list.serials);
    });
    m_runner.run(procedure, std::move(paused), [this](const QString& fault) { stopped(fault); });
}

void SensorIdentity::Compare()
{
    // The rows shown were of the channel before: none of them may be replaced on this one.
    m_table.setComparisons({}, {});
    if (m_busy) {
        // An answer under way belongs to the procedure that asked; the comparison follows it.
        m_compareWanted = true;
        return;
    }
    const auto address = ByteFromBox(m_window, m_window.view.txtSta, Rounding::IntegerPart);
    if (!address)
        return;
    StopMeasurementCycles(m_window);
    m_address = *address;
    m_channel = std::uint8_t(m_view->channel());
    m_count = std::clamp(int(m_window.state.SensorsPerChannel), 1, serial::PositionCount);
    m_view->lblCompareNote->setText(tr("正在读取地址 %1 通道 %2 的 %3 个位置……").arg(m_address).arg(m_channel).arg(m_count));
    QStringList expected;
    // Entries beyond the positions read would only show as missing.
    const int imported = std::clamp(int(m_window.state.ImportedCount), 0,
                                    std::min(m_count, int(m_window.state.ImportedSerials.size()) - 1));
    for (int i = 1; i <= imported; ++i)
        expected << m_window.state.ImportedSerials[std::size_t(i)];
    m_replacing.reset();
    m_comparing.emplace(m_address, m_channel, m_count, expected);
    run(*m_comparing, [this] { comparisonEnded(); });
}

void SensorIdentity::stopped(const QString& fault)
{
    m_busy = false;
    message(tr("模块的应答有误（%1），操作已停止。").arg(fault));
    if (std::exchange(m_compareWanted, false))
        Compare();
}

void SensorIdentity::comparisonEnded()
{
    m_busy = false;
    if (std::exchange(m_compareWanted, false)) {
        Compare();
        return;
    }
    showComparison();
}

void SensorIdentity::showComparison()
{
    if (!m_comparing->result()) {
        const QString why = tr("地址 %1 通道 %2 未能比较：%3").arg(m_address).arg(m_channel).arg(m_runner.problem());
        m_view->lblCompareNote->setText(why);
        message(why);
        return;
    }
    const std::vector<sensors::PositionRow>& rows = *m_comparing->result();
    const QStringList& expected = m_comparing->expected();
    const int differ = sensors::DifferenceCount(rows);
    const sensors::SensorsReading known = sensors::ReadSensorsFile(m_window.appFilePath(QString::fromLatin1(sensors::SensorsFileName)));
    // Anything that differs is what the technician looks for: it is shown alone at first.
    m_view->chkCompareDifferences->setChecked(differ > 0);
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
    const std::optional<int> selected = m_view->selectedRow();
    const auto row = selected ? m_table.rowAt(*selected) : std::nullopt;
    if (!row || (row->second.state != sensors::PositionState::Missing && !row->second.found.isEmpty())) {
        message(tr("请先选择一个缺失或读数为“未识别”的位置。"));
        return;
    }
    if (m_busy) {
        message(tr("正在与模块通信，请等这一步结束后再试。"));
        return;
    }
    const int position = row->second.position;
    // The module reads in whatever single sensor it finds on the channel.
    if (m_window.dialogs.message(tr("请只在通道%1上接入新传感器，然后继续").arg(m_channel), ui::AppTitle(),
                                 ui::MsgIcon::Information, ui::MsgButtons::OkCancel) != ui::MsgAnswer::Ok)
        return;
    StopMeasurementCycles(m_window);
    m_view->lblCompareNote->setText(tr("正在读入通道 %1 上接入的传感器……").arg(m_channel));
    m_comparing.reset();
    m_replacing.emplace(m_address, m_channel, position, m_count);
    run(*m_replacing, [this] { replacementPaused(); });
}

void SensorIdentity::replacementPaused()
{
    using Outcome = procedures::ReplaceSensor::Outcome;
    const procedures::ReplaceSensor& r = *m_replacing;
    if (r.outcome() == Outcome::AwaitingDecision) {
        const QString question = tr("通道 %1 位置 %2\n旧序列号：%3\n新序列号：%4\n\n把新序列号写到这个位置？")
                                     .arg(m_channel).arg(r.position()).arg(Shown(r.old()), r.fresh());
        m_replacing->decide(m_window.dialogs.message(question, ui::AppTitle(), ui::MsgIcon::Question,
                                                     ui::MsgButtons::OkCancel) == ui::MsgAnswer::Ok);
        m_runner.resume();
        return;
    }
    m_busy = false;
    m_compareWanted = false; // compared below in any case
    switch (r.outcome()) {
    case Outcome::NoSensor:
        message(tr("通道 %1 上未识别到传感器：请只接入新传感器（模块一次只能读入一个），未写入任何序列号。").arg(m_channel));
        break;
    case Outcome::NotStored:
        message(tr("模块未确认位置 %1 的写入，传感器没有更换，未记录。").arg(r.position()));
        break;
    case Outcome::ReadBackDiffers:
        message(tr("位置 %1 读回的序列号是 %2，不是 %3：传感器没有更换，未记录。").arg(r.position()).arg(r.readBack(), r.fresh()));
        break;
    case Outcome::Replaced:
        replaced(r);
        break;
    case Outcome::Failed: {
        // Comparing again on a line that just failed would only fail once more.
        const QString why = tr("通道 %1 位置 %2 的更换已停止：%3\n未记录。请在模块应答后点“重新比较”，核对这个位置存的序列号。")
                                .arg(m_channel).arg(r.position()).arg(m_runner.problem());
        m_view->lblCompareNote->setText(why);
        message(why);
        return;
    }
    case Outcome::NotRestored:
        message(tr("模块读入新传感器时改了位置 %1，未能改回 %2（%3）：请核对下面的比较，必要时重新更换。")
                    .arg(r.position()).arg(r.before(), m_runner.problem().isEmpty() ? tr("读回不符") : m_runner.problem()));
        break;
    case Outcome::Running:
    case Outcome::AwaitingDecision:
    case Outcome::Cancelled:
    case Outcome::Restored:
        break;
    }
    Compare();
}

void SensorIdentity::replaced(const procedures::ReplaceSensor& r)
{
    QString error;
    const QString log = m_window.appFilePath(QString::fromLatin1(sensors::ReplacementsFileName));
    const QString shownLog = QDir::toNativeSeparators(log);
    if (!sensors::AppendReplacement(log, {QDateTime::currentDateTime(), m_address, m_channel, r.position(), r.old(), r.fresh()},
                                    &error)) {
        message(tr("传感器已更换（通道%1 位置 %2：%3 -> %4），但未能记录到“%5”：%6")
                    .arg(m_channel).arg(r.position()).arg(Shown(r.old()), r.fresh(), shownLog, error));
        return;
    }
    message(tr("已更换通道%1 位置 %2 的传感器：\n%3 -> %4\n新序列号已写入并读回核对，已记录到“%5”。")
                .arg(m_channel).arg(r.position()).arg(Shown(r.old()), r.fresh(), shownLog));
}

} // namespace handlers
