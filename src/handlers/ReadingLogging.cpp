#include "handlers/ReadingLogging.h"

#include "handlers/Measurement.h"
#include "handlers/WindowContext.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QSignalBlocker>

namespace handlers {

ReadingLogging::ReadingLogging(WindowContext& window, Measurement& measurement)
    : m_window(window)
    , m_idleToolTip(window.view.cmdLog->toolTip())
{
    connect(window.view.cmdLog, &QPushButton::toggled, this, &ReadingLogging::LogToggled);
    connect(&measurement, &Measurement::groupDecoded, this, &ReadingLogging::add);
}

void ReadingLogging::LogToggled(bool down)
{
    if (!down) {
        stop();
        return;
    }
    ui::FileDialogRequest request;
    request.title = tr("记录到文件");
    request.filter = tr("CSV 文件 (*.csv)|*.csv|所有文件 (*.*)|*.*");
    request.initialFolder = m_window.appFolder;
    request.flags = ui::FileDialogFlags::AppendsToFile | ui::FileDialogFlags::HideReadOnly | ui::FileDialogFlags::NoChangeDir;
    const auto chosen = m_window.dialogs.saveFile(request);
    if (!chosen) {
        stop();
        return;
    }
    m_sensors.emplace(m_window.appFolder);
    m_sensors->load();
    const QStringList identityColumns = m_sensors->isEmpty() ? QStringList{} : sensors::LogColumnNames();
    measure::ReadingLog log(*chosen, m_window.view.chkLogDaily->isChecked(), identityColumns);
    QString error;
    // Tried at once, so that a file that cannot be written is told now rather than at the next reading.
    if (!log.append(m_clock(), {}, &error)) {
        stop();
        ui::ShowAppMessage(m_window.dialogs, tr("无法写入记录文件：\n%1").arg(error));
        return;
    }
    m_log = log;
    m_window.view.chkLogDaily->setEnabled(false);
    m_window.view.cmdLog->setToolTip(tr("正在记录到 %1").arg(QDir::toNativeSeparators(log.fileFor(m_clock().date()))));
}

void ReadingLogging::stop()
{
    m_log.reset();
    const QSignalBlocker quiet(m_window.view.cmdLog);
    m_window.view.cmdLog->setChecked(false);
    m_window.view.cmdLog->setToolTip(m_idleToolTip);
    m_window.view.chkLogDaily->setEnabled(true);
}

void ReadingLogging::add(int address, int group, const std::vector<std::uint16_t>& raw)
{
    if (!m_log)
        return;
    std::vector<measure::Reading> readings(raw.size());
    for (std::size_t k = 0; k < raw.size(); ++k)
        readings[k] = {address, group, int(k) + 1, raw[k]};
    std::vector<QStringList> identities;
    if (!m_log->furtherColumns().isEmpty()) {
        m_sensors->refreshKnown();
        for (std::size_t k = 0; k < raw.size(); ++k)
            identities.push_back(sensors::LogColumns(m_sensors->at(address, group, int(k) + 1), raw[k]));
    }
    QString error;
    if (m_log->append(m_clock(), readings, &error, identities))
        return;
    stop();
    // Not a modal box: it would hold up the read that is under way until it is answered.
    m_window.dialogs.notify(tr("记录文件无法写入，记录已停止：\n%1").arg(error), ui::AppTitle(), ui::MsgIcon::Exclamation);
}

} // namespace handlers
