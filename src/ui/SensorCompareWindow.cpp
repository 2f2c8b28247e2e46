#include "ui/SensorCompareWindow.h"

#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace ui {

namespace {

// Fills by state, in the order ok, missing, new, moved, duplicate: light enough to read the numbers on.
QVariant StateFill(int state)
{
    switch (state) {
    case 1: return QColor(255, 190, 190);
    case 2: return QColor(190, 215, 255);
    case 3: return QColor(255, 235, 160);
    case 4: return QColor(255, 200, 140);
    default: return {};
    }
}

class StateColours : public QIdentityProxyModel {
public:
    StateColours(int stateRole, QObject* parent)
        : QIdentityProxyModel(parent)
        , m_stateRole(stateRole)
    {
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::BackgroundRole)
            return StateFill(QIdentityProxyModel::data(index, m_stateRole).toInt());
        return QIdentityProxyModel::data(index, role);
    }

private:
    int m_stateRole;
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

    lblCompareNote = new QLabel(this);
    lblCompareNote->setObjectName(QStringLiteral("lblCompareNote"));
    lblCompareNote->setWordWrap(true);

    auto* colours = new StateColours(stateRole, this);
    colours->setSourceModel(table);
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
    lstCompare->setModel(colours);
    const int serialWidth = lstCompare->fontMetrics().horizontalAdvance(QStringLiteral("00 00 00 00 00 00 00 00")) + 16;
    for (int column = 3; column <= 5; ++column)
        lstCompare->setColumnWidth(column, serialWidth);
    lstCompare->setColumnWidth(2, 160);

    cmdCompareAgain = Button(this, "cmdCompareAgain", tr("重新比较"));
    cmdCompareExport = Button(this, "cmdCompareExport", tr("导出 CSV..."));
    cmdReplace = Button(this, "cmdReplace", tr("更换所选传感器..."));
    cmdReplace->setToolTip(tr("所选位置缺失或读数为“未识别”时：只接入新传感器，读入并写到该位置"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCompareAgain);
    buttons->addWidget(cmdCompareExport);
    buttons->addStretch();
    buttons->addWidget(cmdReplace);
    auto* column = new QVBoxLayout(this);
    column->addWidget(lblCompareNote);
    column->addWidget(lstCompare, 1);
    column->addLayout(buttons);
}

} // namespace ui
