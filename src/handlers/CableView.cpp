#include "handlers/CableView.h"

#include "alarms/Judge.h"
#include "handlers/WindowContext.h"
#include "paint/ReportDocument.h"
#include "sensors/SensorDirectory.h"
#include "ui/CableViewPage.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cmath>

namespace handlers {

CableView::CableView(WindowContext& window, const alarms::Judge& judge, const sensors::SensorDirectory& directory)
    : m_window(window)
    , m_judge(judge)
    , m_directory(directory)
{
    // After the turn of the event loop, so that the judge has taken the same readings.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &CableView::Refresh);
    ui::CableViewPage* page = window.view.cableView;
    page->picCableMap->cellText = [this](int channel, int position) { return cellText(channel, position); };
    connect(page->picCableMap, &ui::CableMapView::cellClicked, this, &CableView::CellClicked);
    connect(page->cmdCableReport, &QPushButton::clicked, this, &CableView::ExportReport);
    for (QDoubleSpinBox* box : {page->spnHotMargin, page->spnScaleLow, page->spnScaleHigh})
        connect(box, &QDoubleSpinBox::valueChanged, this, &CableView::Refresh);
    connect(page->chkScaleAuto, &QCheckBox::toggled, this, &CableView::Refresh);
    connect(window.view.SSTab1, &QTabWidget::currentChanged, this, [this] {
        if (m_stale)
            Refresh();
    });
    prepare(window.state.DeviceAddress);
    Refresh();
}

void CableView::prepare(int address)
{
    if (m_map.address() != address)
        m_map = report::CableMap(address, 0, 0);
    m_map.extend(m_window.state.ChannelCount, m_window.state.SensorsPerChannel);
}

void CableView::take(int address, int group, const std::vector<std::uint16_t>& raw, const std::vector<int>& offsets)
{
    prepare(address);
    m_map.setValues(group, raw, offsets);
    changed();
}

void CableView::silence(int address, int group, int count)
{
    prepare(address);
    m_map.setSilent(group, count);
    changed();
}

void CableView::changed()
{
    m_map.time = m_clock();
    m_stale = true;
    if (m_window.view.cableView->isVisible() && !m_refresh.isActive())
        m_refresh.start();
}

int CableView::margin() const
{
    return int(std::lround(m_window.view.cableView->spnHotMargin->value() * 100));
}

void CableView::Refresh()
{
    m_refresh.stop();
    m_stale = false;
    prepare(m_map.address());
    m_map.alarms.clear();
    for (int c = 1; c <= m_map.channels(); ++c)
        for (int p = 1; p <= m_map.positions(); ++p) {
            report::Cell& cell = *m_map.cell(c, p);
            const alarms::Status* status = m_judge.status({m_map.address(), c, p});
            cell.state = status && cell.kind != report::CellKind::NotRead ? status->state : alarms::State::Normal;
            cell.severity = status && cell.kind != report::CellKind::NotRead ? status->severity : alarms::Severity::None;
        }
    for (const auto& [key, status] : m_judge.active())
        if (key.address == m_map.address())
            m_map.alarms.push_back({key, status});
    m_statistics = report::ComputeStatistics(m_map, margin());
    ui::CableViewPage* page = m_window.view.cableView;
    if (page->chkScaleAuto->isChecked())
        m_scale = report::ChooseScale(m_map, m_statistics, m_judge.limits());
    else
        m_scale = {int(std::lround(std::min(page->spnScaleLow->value(), page->spnScaleHigh->value() - 0.1) * 100)),
                   int(std::lround(page->spnScaleHigh->value() * 100))};
    page->picCableMap->showMap(&m_map, m_scale);
    page->showStatistics(m_map, m_statistics);
    page->lblCableTime->setText(tr("模块地址 %1，%2").arg(m_map.address())
                                    .arg(m_map.time.isValid() ? QLocale().toString(m_map.time, QLocale::ShortFormat) : tr("尚无读数")));
}

QString CableView::cellText(int channel, int position) const
{
    const report::Cell* cell = m_map.cell(channel, position);
    if (!cell)
        return {};
    QString text = report::PlaceText(channel, position) + QStringLiteral(", ") + report::CellText(*cell);
    if (cell->kind != report::CellKind::NotRead && cell->state != alarms::State::Normal)
        text += QStringLiteral(", ") + alarms::ShownStateText(cell->state);
    const QString serial = m_directory.serialAt(m_map.address(), channel, position);
    if (!serial.isEmpty())
        text += QStringLiteral(", ") + tr("序列号 %1").arg(serial);
    if (const auto named = m_directory.at(m_map.address(), channel, position); named && !named->sensor.alias.isEmpty())
        text += QStringLiteral(", ") + named->sensor.alias;
    return text;
}

void CableView::CellClicked(int channel, int position)
{
    emit sensorChosen({channel, position});
}

report::ReportContent CableView::reportContent() const
{
    return report::MakeReport(m_map, m_statistics, margin(), m_window.view.cableView->txtReportStation->text().trimmed());
}

void CableView::restart()
{
    m_map = report::CableMap(m_window.state.DeviceAddress, 0, 0);
    prepare(m_window.state.DeviceAddress);
    m_stale = true;
    if (m_window.view.cableView->isVisible() && !m_refresh.isActive())
        m_refresh.start();
}

void CableView::ExportReport()
{
    Refresh();
    ui::FileDialogRequest request;
    request.title = tr("导出报告");
    request.filter = tr("PDF 文件 (*.pdf)|*.pdf|PNG 图片 (*.png)|*.png|CSV 文件 (*.csv)|*.csv");
    request.initialFolder = m_window.appFolder;
    const auto chosen = m_window.dialogs.saveFile(request);
    if (!chosen)
        return;
    const report::ReportContent content = reportContent();
    QString error;
    if (!paint::WriteReport(*chosen, {m_map, m_statistics, m_scale, content}, &error))
        ui::ShowAppMessage(m_window.dialogs, tr("报告无法保存到 %1：\n%2").arg(QDir::toNativeSeparators(*chosen), error));
}

} // namespace handlers
