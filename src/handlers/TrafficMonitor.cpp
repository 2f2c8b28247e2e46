#include "handlers/TrafficMonitor.h"

#include "core/DelimitedText.h"
#include "handlers/Measurement.h"
#include "handlers/WindowContext.h"
#include "monitor/FrameFields.h"
#include "monitor/FrameText.h"
#include "monitor/TrafficRecorder.h"
#include "monitor/TrafficTable.h"
#include "ui/ColumnFit.h"
#include "ui/Dialogs.h"
#include "ui/StatusLine.h"
#include "ui/TrafficMonitorWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTreeWidget>

namespace handlers {

namespace {

// "28 5C", "285c", "28-5C": the bytes, or nothing when the text is no whole hex bytes.
std::optional<QByteArray> HexPattern(const QString& text)
{
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("[\\s,:-]")));
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
    if (!hex.match(digits).hasMatch())
        return std::nullopt;
    return QByteArray::fromHex(digits.toLatin1());
}

} // namespace

TrafficMonitor::TrafficMonitor(WindowContext& window, monitor::TrafficRecorder& recorder, const Measurement& measurement)
    : m_window(window)
{
    connect(&measurement, &Measurement::answerMissing, &recorder, &monitor::TrafficRecorder::recordTimeout);
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(RefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &TrafficMonitor::Refresh);
    connect(&recorder, &monitor::TrafficRecorder::frameRecorded, this, &TrafficMonitor::add);
    connect(window.view.cmdMonitor, &QPushButton::clicked, this, &TrafficMonitor::Open);
}

TrafficMonitor::~TrafficMonitor() = default;

void TrafficMonitor::add(const monitor::Frame& frame)
{
    m_ring.append(frame);
    if (isShown() && !m_refresh.isActive())
        m_refresh.start();
}

bool TrafficMonitor::isShown() const
{
    return m_view && m_view->isVisible();
}

void TrafficMonitor::Open()
{
    if (!m_view) {
        // Made on first use, like the trend chart: most sessions never open it.
        m_view = new ui::TrafficMonitorWindow(&m_window.view);
        m_table = std::make_unique<monitor::TrafficTable>(m_ring);
        m_view->tblMonitor->setModel(m_table.get());
        ui::FitColumns(m_view->tblMonitor, &monitor::TrafficTable::WidestTexts);
        // The meanings of a read's answer take about this much; longer ones are whole in the tooltip.
        QHeaderView* header = m_view->tblMonitor->horizontalHeader();
        header->resizeSection(monitor::TrafficTable::MeaningColumn, std::max(header->sectionSize(monitor::TrafficTable::MeaningColumn), 420));

        m_view->cboMonitorDirection->addItem(tr("全部"), -1);
        m_view->cboMonitorDirection->addItem(monitor::DirectionText(monitor::Direction::Sent), int(monitor::Direction::Sent));
        m_view->cboMonitorDirection->addItem(monitor::DirectionText(monitor::Direction::Received), int(monitor::Direction::Received));
        m_view->cboMonitorCommand->addItem(tr("全部"), -1);
        for (int c = 0; c < monitor::CommandCount; ++c)
            m_view->cboMonitorCommand->addItem(monitor::CommandName(monitor::Command(c)), c);
        m_view->spnMonitorLimit->setRange(int(monitor::FrameRing::MinCapacity), int(monitor::FrameRing::MaxCapacity));
        m_view->spnMonitorLimit->setValue(int(m_ring.capacity()));

        // Only a change of the current row fills the pane: following the bus costs nothing more.
        connect(m_view->tblMonitor->selectionModel(), &QItemSelectionModel::currentChanged, this, &TrafficMonitor::showDetail);
        connect(m_view->cboMonitorDirection, &QComboBox::currentIndexChanged, this, &TrafficMonitor::applyFilter);
        connect(m_view->cboMonitorCommand, &QComboBox::currentIndexChanged, this, &TrafficMonitor::applyFilter);
        connect(m_view->cmdMonitorPause, &QPushButton::toggled, this, [this](bool paused) {
            m_view->cmdMonitorPause->setText(paused ? tr("继续") : tr("暂停"));
            if (!paused)
                Refresh();
            else
                showStatus();
        });
        connect(m_view->cmdMonitorClear, &QPushButton::clicked, this, &TrafficMonitor::Clear);
        connect(m_view->cmdMonitorFind, &QPushButton::clicked, this, &TrafficMonitor::Find);
        connect(m_view->txtMonitorFind, &QLineEdit::returnPressed, this, &TrafficMonitor::Find);
        connect(m_view->cmdMonitorCopy, &QPushButton::clicked, this, &TrafficMonitor::Copy);
        connect(m_view->cmdMonitorSave, &QPushButton::clicked, this, &TrafficMonitor::Save);
        connect(m_view->spnMonitorLimit, &QSpinBox::valueChanged, this, [this](int frames) {
            m_ring.setCapacity(std::size_t(frames));
            Refresh();
        });
    }
    m_view->show();
    m_view->raise();
    m_view->activateWindow();
    Refresh();
    m_view->tblMonitor->scrollToBottom();
}

void TrafficMonitor::Refresh()
{
    m_refresh.stop();
    if (!m_table)
        return;
    // Paused, the table stands still; the count of frames recorded goes on.
    if (m_view->cmdMonitorPause->isChecked()) {
        showStatus();
        return;
    }
    QScrollBar* scroll = m_view->tblMonitor->verticalScrollBar();
    // The table follows the bus while the user looks at its end; scrolled up, it stays put.
    const bool atEnd = scroll->value() >= scroll->maximum();
    m_table->refresh();
    if (atEnd)
        m_view->tblMonitor->scrollToBottom();
    showStatus();
}

void TrafficMonitor::showStatus(const QString& note)
{
    if (!m_view)
        return;
    QString text = tr("已记录 %1 帧（最多保留 %2 帧），显示 %3 帧")
                       .arg(m_ring.size())
                       .arg(m_ring.capacity())
                       .arg(m_table->rowCount());
    if (m_view->cmdMonitorPause->isChecked())
        text += tr("，已暂停");
    if (!note.isEmpty())
        text += QStringLiteral("  ") + note;
    m_view->lblMonitorStatus->setText(text);
}

void TrafficMonitor::applyFilter()
{
    monitor::TrafficTable::Filter filter;
    if (const int d = m_view->cboMonitorDirection->currentData().toInt(); d >= 0)
        filter.direction = monitor::Direction(d);
    if (const int c = m_view->cboMonitorCommand->currentData().toInt(); c >= 0)
        filter.command = monitor::Command(c);
    m_table->setFilter(filter);
    m_view->tblMonitor->scrollToBottom();
    showDetail({}); // a reset of the table has no current row and says nothing of it
    showStatus();
}

void TrafficMonitor::Clear()
{
    m_ring.clear();
    m_table->refresh();
    showDetail({});
    showStatus();
}

void TrafficMonitor::Find()
{
    const auto pattern = HexPattern(m_view->txtMonitorFind->text());
    if (!pattern) {
        ui::ShowAppMessage(m_window.dialogs, tr("请输入要查找的十六进制字节，例如 28 5C。"));
        return;
    }
    const QModelIndex current = m_view->tblMonitor->currentIndex();
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(pattern->constData()), std::size_t(pattern->size()));
    const int row = m_table->find(bytes, current.isValid() ? current.row() : -1);
    if (row < 0) {
        showStatus(tr("未找到 %1").arg(monitor::HexText(bytes)));
        return;
    }
    m_view->tblMonitor->selectRow(row);
    m_view->tblMonitor->scrollTo(m_table->index(row, 0));
    showStatus();
}

void TrafficMonitor::showDetail(const QModelIndex& current)
{
    const auto frame = m_table->frameAt(current.row()); // none for no row
    m_view->txtMonitorHex->setPlainText(frame ? monitor::HexDump(frame->bytes) : QString());
    QTreeWidget* list = m_view->tvwMonitorFields;
    list->clear();
    if (!frame)
        return;
    QList<QTreeWidgetItem*> items;
    for (const monitor::Field& field : monitor::Fields(*frame))
        items << new QTreeWidgetItem({QString::number(field.offset),
                                      monitor::HexText(std::span(frame->bytes).subspan(field.offset, field.length)),
                                      field.name, field.text});
    list->addTopLevelItems(items);
}

QByteArray TrafficMonitor::exportRows(bool csv, const std::vector<int>& rows) const
{
    core::DelimitedWriter writer;
    QByteArray text;
    if (csv)
        monitor::WriteCsvHeader(writer);
    for (const int row : rows) {
        const auto frame = m_table->frameAt(row);
        if (!frame)
            continue;
        if (csv)
            monitor::WriteCsv(writer, *frame);
        else
            text += monitor::TextLine(*frame).toUtf8() + "\r\n";
    }
    return csv ? writer.data() : text;
}

void TrafficMonitor::Copy()
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_view->tblMonitor->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::ranges::sort(rows);
    if (rows.empty()) {
        showStatus(tr("请先选择要复制的行"));
        return;
    }
    QApplication::clipboard()->setText(QString::fromUtf8(exportRows(false, rows)));
    showStatus(tr("已复制 %1 行").arg(rows.size()));
}

void TrafficMonitor::Save()
{
    const auto chosen = m_window.dialogs.saveFile(
        {tr("保存监视记录"), tr("文本文件 (*.txt)|*.txt|CSV 文件 (*.csv)|*.csv"), m_window.appFolder});
    if (!chosen)
        return;
    std::vector<int> rows(std::size_t(m_table->rowCount()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = int(i);
    const bool csv = chosen->endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
    QString error;
    if (!core::WriteWholeFile(*chosen, exportRows(csv, rows), &error))
        ui::ShowAppMessage(m_window.dialogs, tr("监视记录无法保存到 %1：\n%2").arg(QDir::toNativeSeparators(*chosen), error));
    else
        showStatus(tr("已保存 %1 帧到 %2").arg(rows.size()).arg(*chosen));
}

} // namespace handlers
