#include "handlers/Alarms.h"

#include "alarms/EventCsv.h"
#include "core/DelimitedText.h"
#include "handlers/Measurement.h"
#include "handlers/ModuleSettingsPanel.h"
#include "handlers/ReadingLogging.h"
#include "handlers/SensorNames.h"
#include "handlers/WindowContext.h"
#include "measure/ReadingCsv.h"
#include "ui/AlarmListWindow.h"
#include "ui/AlarmLook.h"
#include "ui/Dialogs.h"
#include "ui/LimitsWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>

namespace handlers {

namespace {

const QString LimitsFileName = QStringLiteral("limits.ini");
// The open list is brought up to date at most this often: a cycle raises its events group by group.
constexpr int RefreshDelayMs = 250;

// A start for a file not written yet: the keys with values that suit a grain store.
const char LimitsTemplate[] = "[defaults]\nhigh=30\nlow=-5\nrise=2\nrise_window=7d\nhysteresis=0.5\ndelay_s=0\n";

} // namespace

Alarms::Alarms(WindowContext& window, Measurement& measurement, const SensorNames& names, const ReadingLogging& logging,
               const ModuleSettingsPanel& settings)
    : m_window(window)
    , m_logging(logging)
    , m_table(m_list, alarms::AlarmTable::Part::Active)
    , m_history(m_list, alarms::AlarmTable::Part::History)
{
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(RefreshDelayMs);
    connect(&m_refresh, &QTimer::timeout, this, &Alarms::refreshView);
    connect(window.view.cmdAlarms, &QPushButton::clicked, this, &Alarms::Open);
    connect(&names, &SensorNames::groupCorrected, this, &Alarms::take);
    connect(&measurement, &Measurement::groupUnanswered, this, &Alarms::silence);
    // The sensors of the old layout are no longer read: their states would stand for ever.
    connect(&settings, &ModuleSettingsPanel::layoutChanged, this, [this] { startOver(m_judge.limits()); });
    LoadLimits();
}

QString Alarms::limitsPath() const
{
    return m_window.appFilePath(LimitsFileName);
}

void Alarms::LoadLimits()
{
    const QString path = QDir::toNativeSeparators(limitsPath());
    std::optional<alarms::Limits> limits;
    if (!QFileInfo::exists(limitsPath())) {
        limits.emplace();
        m_note = tr("没有限值文件 %1：只判断故障、可疑值和无应答。").arg(path);
    } else {
        alarms::LimitsReading reading = alarms::ReadLimits(limitsPath());
        limits = std::move(reading.limits);
        if (limits) {
            m_note = tr("报警已开启，限值取自 %1。").arg(path);
        } else {
            // Faults, suspect values and silence need no limits: only the value limits are off.
            const QString errors = reading.errors.join(QLatin1Char('\n'));
            m_note = tr("限值文件有误，数值限值已关闭，仍判断故障、可疑值和无应答：\n%1").arg(errors);
            // Not a modal box: the window starts and runs on meanwhile.
            m_window.dialogs.notify(tr("报警限值文件有误，数值限值已关闭；故障、可疑值和无应答仍报警：\n%1").arg(errors),
                                    ui::AppTitle(), ui::MsgIcon::Exclamation);
        }
    }
    m_window.view.cmdAlarms->setToolTip(m_note);
    if (m_view)
        m_view->lblAlarmNote->setText(m_note);
    // The states judged under the old limits are gone: the next readings judge afresh.
    startOver(std::move(limits).value_or(alarms::Limits{}));
}

void Alarms::startOver(alarms::Limits limits)
{
    alarms::Judge judge(std::move(limits));
    judge.loadHistory(m_judge.saveHistory());
    m_judge = std::move(judge);
    m_list.clearActive();
    for (const ui::ValueGroup* group : m_window.view.grid.FrameShow)
        for (ui::GridItem* box : group->boxes())
            box->setAlarmLook({}, {});
    listChanged();
}

void Alarms::take(int address, int group, const std::vector<std::uint16_t>& raw, const std::vector<int>& offsets)
{
    showModule(address, group);
    const qint64 now = m_clock().toMSecsSinceEpoch();
    m_batch.clear();
    for (std::size_t k = 0; k < raw.size(); ++k)
        if (auto event = m_judge.take({address, group, int(k) + 1}, raw[k], now, offsets[k]))
            m_batch.push_back(*event);
    record(m_batch);
}

void Alarms::silence(int address, int group, int count)
{
    showModule(address, group);
    const qint64 now = m_clock().toMSecsSinceEpoch();
    m_batch.clear();
    for (int position = 1; position <= count; ++position)
        if (auto event = m_judge.take({address, group, position}, std::nullopt, now))
            m_batch.push_back(*event);
    record(m_batch);
}

void Alarms::showModule(int address, int group)
{
    int& shown = m_shownAddress[std::size_t(group - 1)];
    if (shown == address)
        return;
    shown = address;
    const ui::ValueGroup* frame = m_window.view.grid.FrameShow[std::size_t(group - 1)];
    for (int r = 0; r < frame->boxCount(); ++r)
        paintState({address, group, r + 1});
}

void Alarms::paintState(const alarms::SensorKey& key)
{
    ui::GridItem* box = m_window.view.grid.box(key.channel, key.position - 1);
    if (!box)
        return;
    const alarms::Status* status = m_judge.status(key);
    if (!status || status->state == alarms::State::Normal)
        box->setAlarmLook({}, {});
    else
        box->setAlarmLook(ui::AlarmFill(status->state, status->severity), alarms::ShownStateText(status->state));
}

void Alarms::record(const std::vector<alarms::Event>& events)
{
    if (events.empty())
        return;
    for (const alarms::Event& event : events) {
        m_list.add(event);
        paintState(event.key);
    }
    writeEvents(events);
    listChanged();
}

QString Alarms::eventsFileFor(const QDate& day) const
{
    const measure::ReadingLog* log = m_logging.log();
    if (!log)
        return {};
    const QFileInfo file(log->path());
    QString name = file.completeBaseName() + QStringLiteral("-events");
    if (!file.suffix().isEmpty())
        name += QLatin1Char('.') + file.suffix();
    return measure::ReadingLog(QDir(file.path()).filePath(name), log->newFilePerDay()).fileFor(day);
}

void Alarms::writeEvents(const std::vector<alarms::Event>& events)
{
    const QString path = eventsFileFor(m_clock().date());
    if (path.isEmpty())
        return;
    core::DelimitedWriter writer;
    if (QFileInfo(path).size() == 0)
        alarms::WriteEventHeader(writer);
    for (const alarms::Event& event : events)
        alarms::WriteEvent(writer, event);
    // A failure is not reported here: the reading log beside it fails alike and says so, and the
    // list keeps the events.
    core::AppendToFile(path, writer.data());
}

void Alarms::listChanged()
{
    const int active = int(m_list.active().size());
    const int unacknowledged = m_list.unacknowledged();
    QPushButton* button = m_window.view.cmdAlarms;
    button->setText(active == 0 ? tr("报警 %1").arg(0) : tr("报警 %1 (未确认 %2)").arg(active).arg(unacknowledged));
    button->setAccessibleName(tr("报警 %1 个，未确认 %2 个").arg(active).arg(unacknowledged));
    // Red while any alarm waits for acknowledgement, amber while acknowledged ones are still active:
    // the plain button only when no sensor is in alarm.
    QString look;
    if (unacknowledged > 0)
        look = QStringLiteral("QPushButton { color: white; background-color: rgb(200, 0, 0); }");
    else if (active > 0)
        look = QStringLiteral("QPushButton { color: black; background-color: rgb(255, 190, 60); }");
    button->setStyleSheet(look);
    if (m_view && m_view->isVisible() && !m_refresh.isActive())
        m_refresh.start();
}

void Alarms::refreshView()
{
    m_table.refresh();
    m_history.refresh();
    if (!m_view)
        return;
    m_view->lblActiveAlarms->setText(tr("当前报警：%1 个，未确认 %2 个").arg(m_list.active().size()).arg(m_list.unacknowledged()));
    m_view->lblAlarmHistory->setText(tr("历史：每次状态变化，最新在前（%1 条，最多保留 %2 条）")
                                         .arg(m_list.history().size())
                                         .arg(m_list.historyLimit()));
}

void Alarms::Open()
{
    if (!m_view) {
        m_view = new ui::AlarmListWindow(&m_table, &m_history, &m_window.view);
        m_view->spnAlarmHistory->setValue(int(m_list.historyLimit()));
        connect(m_view->spnAlarmHistory, &QSpinBox::valueChanged, this, [this](int limit) {
            m_list.setHistoryLimit(std::size_t(limit));
            refreshView();
        });
        connect(m_view->cmdAckAlarm, &QPushButton::clicked, this, &Alarms::Acknowledge);
        connect(m_view->cmdAckAllAlarms, &QPushButton::clicked, this, &Alarms::AcknowledgeAll);
        connect(m_view->cmdAlarmLimits, &QPushButton::clicked, this, &Alarms::OpenLimits);
    }
    m_view->lblAlarmNote->setText(m_note);
    refreshView();
    m_view->show();
    m_view->raise();
    m_view->activateWindow();
}

void Alarms::Acknowledge()
{
    if (!m_view)
        return;
    std::vector<alarms::SensorKey> keys;
    for (const QModelIndex& row : m_view->tblAlarms->selectionModel()->selectedRows())
        if (const alarms::ActiveAlarm* alarm = m_table.activeAt(row.row()))
            keys.push_back(alarm->event.key);
    for (const alarms::SensorKey& key : keys)
        m_list.acknowledge(key);
    refreshView();
    listChanged();
}

void Alarms::AcknowledgeAll()
{
    m_list.acknowledgeAll();
    refreshView();
    listChanged();
}

void Alarms::OpenLimits()
{
    if (!m_limitsView) {
        m_limitsView = new ui::LimitsWindow(&m_window.view);
        connect(m_limitsView->cmdLimitsSave, &QPushButton::clicked, this, &Alarms::SaveLimits);
        connect(m_limitsView->cmdLimitsClose, &QPushButton::clicked, m_limitsView, &QWidget::close);
    }
    QFile file(limitsPath());
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString::fromLatin1(LimitsTemplate);
    m_limitsView->lblLimitsPath->setText(QDir::toNativeSeparators(limitsPath()));
    m_limitsView->txtLimits->setPlainText(text);
    m_limitsView->show();
    m_limitsView->raise();
    m_limitsView->activateWindow();
}

void Alarms::SaveLimits()
{
    if (!m_limitsView)
        return;
    const QByteArray text = m_limitsView->txtLimits->toPlainText().toUtf8();
    // Checked as a file of its own first, so that a file with mistakes never replaces a good one.
    const QTemporaryDir scratch;
    const QString trial = QDir(scratch.path()).filePath(LimitsFileName);
    QString error;
    if (!scratch.isValid() || !core::WriteWholeFile(trial, text, &error)) {
        ui::ShowAppMessage(m_window.dialogs, tr("无法检查报警限值：\n%1").arg(error.isEmpty() ? scratch.errorString() : error));
        return;
    }
    const alarms::LimitsReading reading = alarms::ReadLimits(trial);
    if (!reading.limits) {
        QString errors = reading.errors.join(QLatin1Char('\n'));
        errors.replace(trial, QDir::toNativeSeparators(limitsPath()));
        ui::ShowAppMessage(m_window.dialogs, tr("报警限值有误，未保存：\n%1").arg(errors));
        return;
    }
    if (!core::WriteWholeFile(limitsPath(), text, &error)) {
        ui::ShowAppMessage(m_window.dialogs, tr("报警限值无法保存到 %1：\n%2").arg(QDir::toNativeSeparators(limitsPath()), error));
        return;
    }
    LoadLimits();
}

} // namespace handlers
