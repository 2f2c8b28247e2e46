#include "ui/LimitsWindow.h"

#include "ui/NumberedTextEdit.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

LimitsWindow::LimitsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmLimits"));
    setWindowTitle(tr("报警限值"));
    resize(640, 560);

    lblLimitsPath = new QLabel(this);
    lblLimitsPath->setObjectName(QStringLiteral("lblLimitsPath"));
    lblLimitsPath->setWordWrap(true);
    lblLimitsPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* help = new QLabel(tr("[defaults] 适用于所有传感器；[address.A]、[address.A.channel.C]、[address.A.channel.C.position.P] "
                               "逐项覆盖。键：high、low（警告限值），high_critical、low_critical（严重限值），rise 与 rise_window"
                               "（如 2 与 7d：7 天内上升 2 °C），hysteresis（回差 °C），delay_s（持续秒数）。"),
                            this);
    help->setWordWrap(true);
    txtLimits = new NumberedTextEdit(this);
    txtLimits->setObjectName(QStringLiteral("txtLimits"));
    txtLimits->setAccessibleName(windowTitle());
    txtLimits->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txtLimits->setLineWrapMode(QPlainTextEdit::NoWrap);
    cmdLimitsSave = new QPushButton(tr("检查并保存"), this);
    cmdLimitsSave->setObjectName(QStringLiteral("cmdLimitsSave"));
    cmdLimitsClose = new QPushButton(tr("关闭"), this);
    cmdLimitsClose->setObjectName(QStringLiteral("cmdLimitsClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdLimitsSave);
    buttons->addWidget(cmdLimitsClose);
    auto* column = new QVBoxLayout(this);
    column->addWidget(lblLimitsPath);
    column->addWidget(help);
    column->addWidget(txtLimits, 1);
    column->addLayout(buttons);
}

} // namespace ui
