#include "ui/AlarmListWindow.h"

#include "alarms/AlarmTable.h"
#include "ui/AlarmLook.h"
#include "ui/ColumnFit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {

namespace {

// Each row in the fill of its new state, as the value boxes and the legend show it.
class AlarmColours : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::BackgroundRole && role != Qt::ForegroundRole)
            return QIdentityProxyModel::data(index, role);
        const auto state = alarms::State(QIdentityProxyModel::data(index, alarms::AlarmTable::StateRole).toInt());
        const auto severity = alarms::Severity(QIdentityProxyModel::data(index, alarms::AlarmTable::SeverityRole).toInt());
        const QColor fill = AlarmFill(state, severity);
        if (!fill.isValid())
            return {};
        // The fills are light: dark text on them, whatever the scheme's text colour.
        return role == Qt::BackgroundRole ? QVariant(fill) : QVariant(QColor(Qt::black));
    }
};

QTableView* AlarmTableView(QAbstractItemModel* table, const QString& name, const QString& spoken, QWidget* parent)
{
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->setAccessibleName(spoken);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    // Fixed row heights: with a long history, measuring every row would be most of the opening.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    auto* colours = new AlarmColours(view);
    colours->setSourceModel(table);
    view->setModel(colours);
    FitColumns(view, &alarms::AlarmTable::WidestTexts);
    return view;
}

QLabel* Heading(const QString& name, QWidget* parent)
{
    auto* heading = new QLabel(parent);
    heading->setObjectName(name);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    return heading;
}

} // namespace

AlarmListWindow::AlarmListWindow(QAbstractItemModel* active, QAbstractItemModel* history, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmAlarms"));
    setWindowTitle(tr("报警列表"));
    resize(900, 600);

    lblAlarmNote = new QLabel(this);
    lblAlarmNote->setObjectName(QStringLiteral("lblAlarmNote"));
    lblAlarmNote->setWordWrap(true);

    auto* activePane = new QWidget(this);
    lblActiveAlarms = Heading(QStringLiteral("lblActiveAlarms"), activePane);
    tblAlarms = AlarmTableView(active, QStringLiteral("tblAlarms"), tr("当前报警"), activePane);
    lblActiveAlarms->setBuddy(tblAlarms);
    auto* historyPane = new QWidget(this);
    lblAlarmHistory = Heading(QStringLiteral("lblAlarmHistory"), historyPane);
    tblAlarmHistory = AlarmTableView(history, QStringLiteral("tblAlarmHistory"), tr("报警历史"), historyPane);
    lblAlarmHistory->setBuddy(tblAlarmHistory);
    for (auto [pane, heading, table] : {std::tuple{activePane, lblActiveAlarms, tblAlarms}, std::tuple{historyPane, lblAlarmHistory, tblAlarmHistory}}) {
        auto* column = new QVBoxLayout(pane);
        column->setContentsMargins(0, 4, 0, 0);
        column->addWidget(heading);
        column->addWidget(table, 1);
    }
    splAlarms = new QSplitter(Qt::Vertical, this);
    splAlarms->setObjectName(QStringLiteral("splAlarms"));
    splAlarms->addWidget(activePane);
    splAlarms->addWidget(historyPane);
    splAlarms->setChildrenCollapsible(false);

    cmdAckAlarm = new QPushButton(tr("确认所选"), this);
    cmdAckAlarm->setObjectName(QStringLiteral("cmdAckAlarm"));
    cmdAckAllAlarms = new QPushButton(tr("全部确认"), this);
    cmdAckAllAlarms->setObjectName(QStringLiteral("cmdAckAllAlarms"));
    cmdAlarmLimits = new QPushButton(tr("报警限值..."), this);
    cmdAlarmLimits->setObjectName(QStringLiteral("cmdAlarmLimits"));
    spnAlarmHistory = new QSpinBox(this);
    spnAlarmHistory->setObjectName(QStringLiteral("spnAlarmHistory"));
    spnAlarmHistory->setRange(1000, 1'000'000);
    spnAlarmHistory->setSingleStep(10'000);
    spnAlarmHistory->setPrefix(tr("历史保留 "));
    spnAlarmHistory->setSuffix(tr(" 条"));
    spnAlarmHistory->setAccessibleName(tr("历史保留条数"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdAckAlarm);
    buttons->addWidget(cmdAckAllAlarms);
    buttons->addWidget(cmdAlarmLimits);
    buttons->addStretch();
    buttons->addWidget(spnAlarmHistory);
    auto* column = new QVBoxLayout(this);
    column->addWidget(lblAlarmNote);
    column->addWidget(new AlarmLegend(this));
    column->addWidget(splAlarms, 1);
    column->addLayout(buttons);

    // Wide enough for every column of the active alarms, the widest table, in either language.
    const int columns = tblAlarms->horizontalHeader()->length();
    const QMargins margins = column->contentsMargins();
    const int needed = columns + 2 * tblAlarms->frameWidth() + tblAlarms->verticalScrollBar()->sizeHint().width() + margins.left() + margins.right();
    resize(std::max(width(), needed), height());
}

} // namespace ui
