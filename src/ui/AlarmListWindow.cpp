#include "ui/AlarmListWindow.h"

#include "ui/AlarmLook.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace ui {

AlarmListWindow::AlarmListWindow(QAbstractItemModel* table, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmAlarms"));
    setWindowTitle(tr("报警列表"));
    resize(900, 560);

    lblAlarmNote = new QLabel(this);
    lblAlarmNote->setObjectName(QStringLiteral("lblAlarmNote"));
    lblAlarmNote->setWordWrap(true);

    tblAlarms = new QTableView(this);
    tblAlarms->setObjectName(QStringLiteral("tblAlarms"));
    tblAlarms->setAccessibleName(tr("报警列表"));
    tblAlarms->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblAlarms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblAlarms->setAlternatingRowColors(true);
    tblAlarms->setWordWrap(false);
    // Fixed row heights: with a long history, measuring every row would be most of the opening.
    tblAlarms->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tblAlarms->verticalHeader()->setDefaultSectionSize(tblAlarms->fontMetrics().height() + 6);
    tblAlarms->verticalHeader()->hide();
    tblAlarms->horizontalHeader()->setStretchLastSection(true);
    tblAlarms->setModel(table);
    tblAlarms->setColumnWidth(0, tblAlarms->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 12);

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
    column->addWidget(tblAlarms, 1);
    column->addLayout(buttons);
}

} // namespace ui
