#include "ui/SensorCompareWindow.h"

#include "serial/ModuleLayout.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

namespace ui {

namespace {

// Fills by state, in the order ok, missing, new, moved, duplicate, reads not stored: light enough to
// read the numbers on.
QVariant StateFill(int state)
{
    switch (state) {
    case 1: return QColor(255, 190, 190);
    case 2: return QColor(190, 215, 255);
    case 3: return QColor(255, 235, 160);
    case 4: return QColor(255, 200, 140);
    case 5: return QColor(215, 195, 245);
    default: return {};
    }
}

// Colours the rows by their state and, with the filter on, leaves out those that are ok (state 0).
class ShownRows : public QSortFilterProxyModel {
public:
    ShownRows(int stateRole, QObject* parent)
        : QSortFilterProxyModel(parent)
        , m_stateRole(stateRole)
    {
    }
    void setDifferencesOnly(bool only)
    {
        m_differencesOnly = only;
        invalidateRowsFilter();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::BackgroundRole)
            return StateFill(QSortFilterProxyModel::data(index, m_stateRole).toInt());
        return QSortFilterProxyModel::data(index, role);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        return !m_differencesOnly || sourceModel()->index(row, 0, parent).data(m_stateRole).toInt() != 0;
    }

private:
    int m_stateRole;
    bool m_differencesOnly = false;
};

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

SensorCompareWindow::SensorCompareWindow(QAbstractItemModel* table, int stateRole, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmCompare"));
    setWindowTitle(tr("序列号比较"));
    resize(980, 600);

    cboCompareChannel = new QComboBox(this);
    cboCompareChannel->setObjectName(QStringLiteral("cboCompareChannel"));
    for (int c = 1; c <= serial::ChannelCount; ++c)
        cboCompareChannel->addItem(tr("通道%1").arg(c), c);
    auto* channelLabel = new QLabel(tr("比较通道"), this);
    channelLabel->setBuddy(cboCompareChannel);
    chkCompareDifferences = new QCheckBox(tr("只显示差异"), this);
    chkCompareDifferences->setObjectName(QStringLiteral("chkCompareDifferences"));
    chkCompareDifferences->setToolTip(tr("只列出状态不是“正常”的位置"));

    lblCompareNote = new QLabel(this);
    lblCompareNote->setObjectName(QStringLiteral("lblCompareNote"));
    lblCompareNote->setWordWrap(true);

    auto* shown = new ShownRows(stateRole, this);
    shown->setSourceModel(table);
    m_shown = shown;
    connect(chkCompareDifferences, &QCheckBox::toggled, shown, &ShownRows::setDifferencesOnly);
    lstCompare = new QTableView(this);
    lstCompare->setObjectName(QStringLiteral("lstCompare"));
    lstCompare->setAccessibleName(tr("序列号比较"));
    lstCompare->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstCompare->setSelectionMode(QAbstractItemView::SingleSelection);
    lstCompare->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstCompare->setWordWrap(false);
    // Fixed row heights: measuring 1600 rows would be most of a redraw.
    lstCompare->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lstCompare->verticalHeader()->setDefaultSectionSize(lstCompare->fontMetrics().height() + 6);
    lstCompare->verticalHeader()->hide();
    lstCompare->horizontalHeader()->setStretchLastSection(true);
    lstCompare->setModel(shown);
    const int serialWidth = lstCompare->fontMetrics().horizontalAdvance(QStringLiteral("00 00 00 00 00 00 00 00")) + 16;
    for (int column = 3; column <= 5; ++column)
        lstCompare->setColumnWidth(column, serialWidth);
    lstCompare->setColumnWidth(2, 160);

    cmdCompareAgain = Button(this, "cmdCompareAgain", tr("重新比较"));
    cmdCompareExport = Button(this, "cmdCompareExport", tr("导出 CSV..."));
    cmdReplace = Button(this, "cmdReplace", tr("更换所选传感器..."));
    cmdReplace->setToolTip(tr("所选位置缺失或读数为“未识别”时：只接入新传感器，读入并写到该位置"));

    auto* choice = new QHBoxLayout;
    choice->addWidget(channelLabel);
    choice->addWidget(cboCompareChannel);
    choice->addSpacing(24);
    choice->addWidget(chkCompareDifferences);
    choice->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCompareAgain);
    buttons->addWidget(cmdCompareExport);
    buttons->addStretch();
    buttons->addWidget(cmdReplace);
    auto* column = new QVBoxLayout(this);
    column->addLayout(choice);
    column->addWidget(lblCompareNote);
    column->addWidget(lstCompare, 1);
    column->addLayout(buttons);
}

int SensorCompareWindow::channel() const
{
    return cboCompareChannel->currentData().toInt();
}

void SensorCompareWindow::setChannel(int channel)
{
    const int index = cboCompareChannel->findData(channel);
    if (index >= 0)
        cboCompareChannel->setCurrentIndex(index);
}

std::optional<int> SensorCompareWindow::selectedRow() const
{
    const QModelIndexList selected = lstCompare->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return std::nullopt;
    return m_shown->mapToSource(selected.front()).row();
}

void SensorCompareWindow::selectRow(int tableRow)
{
    const QModelIndex shown = m_shown->mapFromSource(m_shown->sourceModel()->index(tableRow, 0));
    if (shown.isValid())
        lstCompare->selectRow(shown.row());
    else
        lstCompare->clearSelection();
}

} // namespace ui
