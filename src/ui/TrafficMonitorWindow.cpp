#include "ui/TrafficMonitorWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QSpinBox>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// One line of text a cell, drawn straight from laid-out texts kept between paints: the style's item
// drawing and laying out every cell's text anew cost far more than the pixels, and the table repaints
// as it follows the bus.
class PlainCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(option.rect, option.palette.highlight());
        const QString text = index.data().toString();
        if (text.isEmpty())
            return;
        if (m_texts.size() > MaxTexts)
            m_texts.clear();
        auto laidOut = m_texts.find(text);
        if (laidOut == m_texts.end()) {
            laidOut = m_texts.insert(text, QStaticText(text));
            laidOut->setTextFormat(Qt::PlainText);
            laidOut->prepare(QTransform(), option.font);
        }
        const QRect cell = option.rect.adjusted(4, 0, -4, 0);
        painter->save();
        painter->setClipRect(cell);
        painter->setFont(option.font);
        painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        painter->drawStaticText(cell.left(), cell.top() + (cell.height() - int(laidOut->size().height())) / 2, *laidOut);
        painter->restore();
    }

private:
    static constexpr int MaxTexts = 4000; // a few screens of rows
    mutable QHash<QString, QStaticText> m_texts;
};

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
    tblMonitor->setItemDelegate(new PlainCellDelegate(tblMonitor));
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
