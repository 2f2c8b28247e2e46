#include "ui/TrafficMonitorWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

TrafficMonitorWindow::TrafficMonitorWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmMonitor"));
    setWindowTitle(tr("总线监视"));
    resize(1200, 650);

    cboMonitorDirection = new QComboBox(this);
    cboMonitorDirection->setObjectName(QStringLiteral("cboMonitorDirection"));
    cboMonitorDirection->setAccessibleName(tr("方向"));
    cboMonitorCommand = new QComboBox(this);
    cboMonitorCommand->setObjectName(QStringLiteral("cboMonitorCommand"));
    cboMonitorCommand->setAccessibleName(tr("命令"));
    cmdMonitorPause = Button(this, "cmdMonitorPause", tr("暂停"));
    cmdMonitorPause->setCheckable(true);
    cmdMonitorClear = Button(this, "cmdMonitorClear", tr("清空"));
    txtMonitorFind = new QLineEdit(this);
    txtMonitorFind->setObjectName(QStringLiteral("txtMonitorFind"));
    txtMonitorFind->setPlaceholderText(tr("十六进制字节，如 28 5C"));
    txtMonitorFind->setAccessibleName(tr("查找字节"));
    cmdMonitorFind = Button(this, "cmdMonitorFind", tr("查找下一个"));
    cmdMonitorCopy = Button(this, "cmdMonitorCopy", tr("复制"));
    cmdMonitorSave = Button(this, "cmdMonitorSave", tr("保存..."));
    spnMonitorLimit = new QSpinBox(this);
    spnMonitorLimit->setObjectName(QStringLiteral("spnMonitorLimit"));
    spnMonitorLimit->setPrefix(tr("最多 "));
    spnMonitorLimit->setSuffix(tr(" 帧"));
    spnMonitorLimit->setAccessibleName(tr("最多保留帧数"));
    spnMonitorLimit->setSingleStep(10'000);
    lblMonitorStatus = new QLabel(this);
    lblMonitorStatus->setObjectName(QStringLiteral("lblMonitorStatus"));

    tblMonitor = new QTableView(this);
    tblMonitor->setObjectName(QStringLiteral("tblMonitor"));
    tblMonitor->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblMonitor->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tblMonitor->setWordWrap(false);
    tblMonitor->setAlternatingRowColors(true);
    tblMonitor->verticalHeader()->hide();
    // Fixed row heights: the view then never measures rows it does not show.
    tblMonitor->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tblMonitor->verticalHeader()->setDefaultSectionSize(tblMonitor->fontMetrics().height() + 6);
    tblMonitor->horizontalHeader()->setStretchLastSection(true);
    tblMonitor->setAccessibleName(tr("总线帧"));

    auto* tools = new QHBoxLayout;
    tools->addWidget(new QLabel(tr("方向"), this));
    tools->addWidget(cboMonitorDirection);
    tools->addWidget(new QLabel(tr("命令"), this));
    tools->addWidget(cboMonitorCommand);
    tools->addWidget(cmdMonitorPause);
    tools->addWidget(cmdMonitorClear);
    tools->addSpacing(12);
    tools->addWidget(txtMonitorFind, 1);
    tools->addWidget(cmdMonitorFind);
    tools->addSpacing(12);
    tools->addWidget(cmdMonitorCopy);
    tools->addWidget(cmdMonitorSave);
    tools->addWidget(spnMonitorLimit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(tblMonitor, 1);
    layout->addWidget(lblMonitorStatus);
}
