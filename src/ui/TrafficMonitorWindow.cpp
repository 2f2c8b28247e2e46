#include "ui/TrafficMonitorWindow.h"

#include "ui/StatusLine.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// One line of text a cell, drawn at its baseline: the style's item drawing lays each text out into
// its rectangle with alignment and elision, which costs far more than the pixels, and the table
// paints every new row as it follows the bus. Each cell fills its own background (rows alternate), so
// a text too long for its cell is covered by the next one, painted after it: clipping each cell
// cost more than its text.
class PlainCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? option.palette.highlight()
                                       : index.row() % 2 ? option.palette.alternateBase()
                                                         : option.palette.base());
        const QString text = index.data().toString();
        if (text.isEmpty())
            return;
        const QFontMetrics& metrics = option.fontMetrics;
        const int baseline = option.rect.top() + (option.rect.height() - metrics.height()) / 2 + metrics.ascent();
        painter->save();
        painter->setFont(option.font);
        painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        painter->drawText(QPoint(option.rect.left() + 4, baseline), text);
        painter->restore();
    }
};

// A scroll bar that repaints only when what it shows has changed: following a growing table, its range
// and value change at every refresh, and back (the end moves away, then the view follows it), while a
// thumb at its shortest stays at the bottom. The changes of one turn of the event loop are weighed
// together once it is over.
class SteadyScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override
    {
        if (change != SliderRangeChange && change != SliderValueChange) {
            QScrollBar::sliderChange(change);
            return;
        }
        if (std::exchange(m_weighing, true))
            return;
        QMetaObject::invokeMethod(this, [this] {
            m_weighing = false;
            if (look() != m_painted)
                update();
        }, Qt::QueuedConnection);
    }
    void paintEvent(QPaintEvent* event) override
    {
        m_painted = look();
        QScrollBar::paintEvent(event);
    }

private:
    // The thumb, and whether each end is reached (the arrow there may be drawn disabled).
    struct Look {
        QRect thumb;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }

    std::optional<Look> m_painted;
    bool m_weighing = false;
};

// A table that follows a growing list: rows added at its end repaint only themselves and what a scroll
// to them uncovers, where the view's own layout repaints all it shows. Following a busy bus, that
// full repaint once a second was most of the monitor's cost. Any other change lays out in full.
class FollowingTableView : public QTableView {
public:
    explicit FollowingTableView(QWidget* parent)
        : QTableView(parent)
    {
        auto* bar = new SteadyScrollBar(Qt::Vertical, this);
        setVerticalScrollBar(bar);
        // The view ties itself to the scroll bar it makes; a bar put in its place is tied again here.
        connect(bar, &QScrollBar::actionTriggered, this, &FollowingTableView::verticalScrollbarAction);
        connect(bar, &QScrollBar::valueChanged, this, &FollowingTableView::verticalScrollbarValueChanged);
    }

    void setModel(QAbstractItemModel* model) override
    {
        for (const auto& connection : m_connections)
            disconnect(connection);
        m_connections.clear();
        QTableView::setModel(model);
        m_rowsLaidOut = -1;
        if (!model)
            return;
        const auto changed = [this] { m_rowsLaidOut = -1; };
        m_connections = {connect(model, &QAbstractItemModel::layoutChanged, this, changed),
                         connect(model, &QAbstractItemModel::rowsMoved, this, changed),
                         connect(model, &QAbstractItemModel::columnsInserted, this, changed),
                         connect(model, &QAbstractItemModel::columnsRemoved, this, changed)};
    }

    void doItemsLayout() override
    {
        const int laidOut = std::exchange(m_rowsLaidOut, model() ? model()->rowCount() : -1);
        if (laidOut < 0 || !m_onlyAppended) {
            m_onlyAppended = true;
            QTableView::doItemsLayout();
            return;
        }
        // Scrolled by pixels, the rows on screen stay where they are as rows are added (scrolled by
        // rows, a view at its end would shift them by a part of a row to keep the last at the edge).
        updateGeometries();
        const int top = rowViewportPosition(laidOut);
        if (top >= 0 && top < viewport()->height())
            viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
    }

protected:
    void rowsInserted(const QModelIndex& parent, int start, int end) override
    {
        QTableView::rowsInserted(parent, start, end);
        if (end + 1 != model()->rowCount())
            m_onlyAppended = false;
    }
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override
    {
        QTableView::rowsAboutToBeRemoved(parent, start, end);
        m_onlyAppended = false;
    }
    void reset() override
    {
        QTableView::reset();
        m_rowsLaidOut = -1;
    }

private:
    int m_rowsLaidOut = -1; // rows at the last layout; -1 when the next must be a full one
    bool m_onlyAppended = true;
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace

TrafficMonitorWindow::TrafficMonitorWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmMonitor"));
    setWindowTitle(tr("总线监视"));
    resize(1200, 650);
    // Nothing the monitor shows needs shaping (hex, numbers, Chinese), and shaping each new text was a
    // good part of following the bus.
    QFont unshaped = font();
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    setFont(unshaped);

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
    lblMonitorStatus = new StatusLine(this);
    lblMonitorStatus->setObjectName(QStringLiteral("lblMonitorStatus"));

    tblMonitor = new FollowingTableView(this);
    tblMonitor->setObjectName(QStringLiteral("tblMonitor"));
    tblMonitor->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblMonitor->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tblMonitor->setWordWrap(false);
    tblMonitor->setShowGrid(false);
    tblMonitor->setItemDelegate(new PlainCellDelegate(tblMonitor));
    tblMonitor->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel); // see FollowingTableView
    tblMonitor->verticalHeader()->hide();
    // Fixed row heights: the view then never measures rows it does not show.
    tblMonitor->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tblMonitor->verticalHeader()->setDefaultSectionSize(tblMonitor->fontMetrics().height() + 6);
    tblMonitor->horizontalHeader()->setStretchLastSection(true);
    tblMonitor->setAccessibleName(tr("总线帧"));
    // Tab leaves the table for the detail pane: its rows are selected whole, cells are not visited.
    tblMonitor->setTabKeyNavigation(false);

    // The detail pane: read-only, but focusable and selectable by keyboard, so that keyboards and
    // screen readers reach every byte a cell's tooltip only shows to a mouse.
    txtMonitorHex = new QPlainTextEdit(this);
    txtMonitorHex->setObjectName(QStringLiteral("txtMonitorHex"));
    txtMonitorHex->setAccessibleName(tr("帧的字节"));
    txtMonitorHex->setReadOnly(true);
    txtMonitorHex->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    txtMonitorHex->setFocusPolicy(Qt::StrongFocus);
    txtMonitorHex->setTabChangesFocus(true);
    txtMonitorHex->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtMonitorHex->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // An offset and 16 bytes, "0000  01 03 ...", and room for the scroll bar.
    txtMonitorHex->setMinimumWidth(txtMonitorHex->fontMetrics().horizontalAdvance(QString(56, QLatin1Char('0'))));
    tvwMonitorFields = new QTreeWidget(this);
    tvwMonitorFields->setObjectName(QStringLiteral("tvwMonitorFields"));
    tvwMonitorFields->setAccessibleName(tr("帧的字段"));
    tvwMonitorFields->setHeaderLabels({tr("偏移"), tr("字节"), tr("字段"), tr("含义")});
    tvwMonitorFields->setRootIsDecorated(false);
    tvwMonitorFields->setUniformRowHeights(true);
    tvwMonitorFields->setAllColumnsShowFocus(true);
    // Room for an offset, sixteen bytes and a field's name, and never less than the column's title.
    const int fieldWidths[] = {50, 210, 90};
    for (int c = 0; c < int(std::size(fieldWidths)); ++c)
        tvwMonitorFields->header()->resizeSection(c, std::max(fieldWidths[c], tvwMonitorFields->header()->sectionSizeHint(c)));
    auto* detail = new QSplitter(Qt::Horizontal, this);
    detail->setObjectName(QStringLiteral("splMonitorDetail"));
    detail->addWidget(txtMonitorHex);
    detail->addWidget(tvwMonitorFields);
    detail->setStretchFactor(1, 1);
    splMonitor = new QSplitter(Qt::Vertical, this);
    splMonitor->setObjectName(QStringLiteral("splMonitor"));
    splMonitor->addWidget(tblMonitor);
    splMonitor->addWidget(detail);
    splMonitor->setStretchFactor(0, 3);
    splMonitor->setStretchFactor(1, 2);
    setTabOrder(tblMonitor, txtMonitorHex);
    setTabOrder(txtMonitorHex, tvwMonitorFields);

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
    layout->addWidget(splMonitor, 1);
    layout->addWidget(lblMonitorStatus);
}

} // namespace ui
