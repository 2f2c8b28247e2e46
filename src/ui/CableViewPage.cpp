#include "ui/CableViewPage.h"

#include "report/ReportTables.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <map>

namespace ui {

namespace {

// One cell of the map as screen readers see it: its place, value and state as its name.
class CableCellAccessible : public QAccessibleInterface {
public:
    CableCellAccessible(CableMapView* view, int channel, int position) : m_view(view), m_channel(channel), m_position(position) {}
    int channel() const { return m_channel; }
    int position() const { return m_position; }
    bool isValid() const override { return m_view; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!m_view || t != QAccessible::Name)
            return {};
        return m_view->cellText ? m_view->cellText(m_channel, m_position) : report::PlaceText(m_channel, m_position);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!m_view)
            return {};
        const QRect local = m_view->geometryNow().cellRect(m_channel, m_position).toAlignedRect();
        return QRect(m_view->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        s.invisible = !m_view || !m_view->isVisible();
        return s;
    }

private:
    QPointer<CableMapView> m_view;
    int m_channel;
    int m_position;
};

// The map lists its cells, cable after cable, each made when first asked for and kept while the map lives,
// by its place: an index names another cell once the map has grown.
class CableMapAccessible : public QAccessibleWidget {
public:
    explicit CableMapAccessible(CableMapView* view) : QAccessibleWidget(view, QAccessible::Table) {}
    ~CableMapAccessible() override
    {
        for (const auto& [place, id] : m_cells)
            QAccessible::deleteAccessibleInterface(id);
    }
    CableMapView* view() const { return static_cast<CableMapView*>(widget()); }
    int positions() const { return view()->map() ? view()->map()->positions() : 0; }
    int childCount() const override { return view()->map() ? view()->map()->channels() * positions() : 0; }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        const std::pair place{index / positions() + 1, index % positions() + 1};
        if (const auto it = m_cells.find(place); it != m_cells.end())
            return QAccessible::accessibleInterface(it->second);
        auto* cell = new CableCellAccessible(view(), place.first, place.second);
        m_cells[place] = QAccessible::registerAccessibleInterface(cell);
        return cell;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* cell = dynamic_cast<const CableCellAccessible*>(child);
        return cell ? (cell->channel() - 1) * positions() + cell->position() - 1 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const auto at = view()->geometryNow().cellAt(view()->mapFromGlobal(QPoint(x, y)));
        return at ? child((at->first - 1) * positions() + at->second - 1) : nullptr;
    }

private:
    mutable std::map<std::pair<int, int>, QAccessible::Id> m_cells;
};

QAccessibleInterface* CableMapAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(CableMapView::staticMetaObject.className()) && object->isWidgetType())
        return new CableMapAccessible(static_cast<CableMapView*>(object));
    return nullptr;
}

QTableWidget* StatisticsTable(const QString& name, const QStringList& columns, QWidget* parent)
{
    auto* table = new QTableWidget(0, int(columns.size()), parent);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(columns);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return table;
}

void SetRow(QTableWidget* table, int row, const QString& heading, const QStringList& cells)
{
    table->setVerticalHeaderItem(row, new QTableWidgetItem(heading));
    for (int k = 0; k < table->columnCount(); ++k) {
        QTableWidgetItem* item = table->item(row, k);
        if (!item)
            table->setItem(row, k, item = new QTableWidgetItem);
        item->setText(cells.value(k));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

} // namespace

CableMapView::CableMapView(QWidget* parent)
    : QWidget(parent)
{
    static const bool factoryInstalled = (QAccessible::installFactory(CableMapAccessibleFactory), true);
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("picCableMap"));
    setAccessibleName(tr("温度分布图"));
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CableMapView::showMap(const report::CableMap* map, const report::Scale& scale)
{
    m_map = map;
    m_scale = scale;
    update();
}

paint::MapGeometry CableMapView::geometryNow() const
{
    return paint::MapGeometry(QRectF(rect()).adjusted(2, 2, -2, -2), m_map ? m_map->channels() : 1, m_map ? m_map->positions() : 1, font());
}

void CableMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint::PaintBackground(painter, rect());
    if (m_map)
        paint::PaintMap(painter, geometryNow(), *m_map, m_scale);
}

bool CableMapView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_map) {
        auto* help = static_cast<QHelpEvent*>(event);
        const paint::MapGeometry geometry = geometryNow();
        if (const auto at = geometry.cellAt(help->pos()); at && cellText)
            QToolTip::showText(help->globalPos(), cellText(at->first, at->second), this,
                               geometry.cellRect(at->first, at->second).toAlignedRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void CableMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_map)
        return;
    if (const auto at = geometryNow().cellAt(event->position()))
        emit cellClicked(at->first, at->second);
}

CableViewPage::CableViewPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCableView"));
    picCableMap = new CableMapView(this);
    lblCableTime = new QLabel(this);
    lblCableTime->setObjectName(QStringLiteral("lblCableTime"));
    lblCableTime->setWordWrap(true);

    spnHotMargin = new QDoubleSpinBox(this);
    spnHotMargin->setObjectName(QStringLiteral("spnHotMargin"));
    spnHotMargin->setRange(0, 100);
    spnHotMargin->setDecimals(1);
    spnHotMargin->setValue(report::DefaultHotSpotMargin / 100.0);
    spnHotMargin->setPrefix(tr("热点 > 层平均 + "));
    spnHotMargin->setSuffix(QStringLiteral(" °C"));
    spnHotMargin->setAccessibleName(tr("热点：高于本层平均的度数"));
    chkScaleAuto = new QCheckBox(tr("自动色标"), this);
    chkScaleAuto->setObjectName(QStringLiteral("chkScaleAuto"));
    chkScaleAuto->setChecked(true);
    chkScaleAuto->setToolTip(tr("色标取自报警限值，没有限值时取自数据"));
    const auto degrees = [this](const char* name, const QString& accessible, double value) {
        auto* box = new QDoubleSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(-60, 130);
        box->setDecimals(1);
        box->setValue(value);
        box->setSuffix(QStringLiteral(" °C"));
        box->setAccessibleName(accessible);
        box->setEnabled(false);
        return box;
    };
    spnScaleLow = degrees("spnScaleLow", tr("色标下限"), 0);
    spnScaleHigh = degrees("spnScaleHigh", tr("色标上限"), 40);
    connect(chkScaleAuto, &QCheckBox::toggled, this, [this](bool automatic) {
        spnScaleLow->setEnabled(!automatic);
        spnScaleHigh->setEnabled(!automatic);
    });
    cmdCableReport = new QPushButton(tr("导出报告"), this);
    cmdCableReport->setObjectName(QStringLiteral("cmdCableReport"));
    cmdCableReport->setToolTip(tr("把温度分布、统计和每个数值导出为 PDF、PNG 或 CSV"));
    txtReportStation = new QLineEdit(this);
    txtReportStation->setObjectName(QStringLiteral("txtReportStation"));
    txtReportStation->setPlaceholderText(tr("站点（报告页眉）"));
    txtReportStation->setAccessibleName(tr("报告页眉中的站点"));

    const QStringList figures{tr("最低"), tr("平均"), tr("最高"), tr("故障"), tr("可疑"), tr("无应答")};
    tblCableStats = StatisticsTable(QStringLiteral("tblCableStats"), figures, this);
    tblCableStats->setAccessibleName(tr("每通道统计"));
    tblLayerStats = StatisticsTable(QStringLiteral("tblLayerStats"), {tr("层平均"), tr("层最高")}, this);
    tblLayerStats->setAccessibleName(tr("每层统计"));
    lstHotSpots = new QListWidget(this);
    lstHotSpots->setObjectName(QStringLiteral("lstHotSpots"));
    lstHotSpots->setAccessibleName(tr("热点"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(spnHotMargin);
    controls->addWidget(chkScaleAuto);
    controls->addWidget(spnScaleLow);
    controls->addWidget(spnScaleHigh);
    auto* lower = new QHBoxLayout;
    lower->addWidget(tblLayerStats, 3);
    auto* hot = new QVBoxLayout;
    hot->addWidget(new QLabel(tr("热点"), this));
    hot->addWidget(lstHotSpots, 1);
    lower->addLayout(hot, 2);
    auto* side = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    top->addWidget(lblCableTime, 1);
    top->addWidget(txtReportStation);
    top->addWidget(cmdCableReport);
    side->addLayout(top);
    side->addLayout(controls);
    side->addWidget(tblCableStats, 2);
    side->addLayout(lower, 3);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picCableMap, 1);
    layout->addLayout(side, 1);
}

void CableViewPage::showStatistics(const report::CableMap& map, const report::Statistics& statistics)
{
    const auto figures = [](const report::Summary& s) {
        QStringList cells;
        if (s.values)
            cells << report::DegreesText(s.minimum) << report::DegreesText(s.mean()) << report::DegreesText(s.maximum);
        else
            cells << QString() << QString() << QString();
        return cells << QString::number(s.faults) << QString::number(s.suspect) << QString::number(s.silent);
    };
    tblCableStats->setRowCount(map.channels() + 1);
    SetRow(tblCableStats, 0, tr("模块"), figures(statistics.module));
    for (int c = 1; c <= map.channels(); ++c)
        SetRow(tblCableStats, c, report::CableText(c),
               map.channelRead(c) ? figures(statistics.cables[std::size_t(c - 1)]) : QStringList{report::CellText({})});
    tblLayerStats->setRowCount(map.positions());
    for (int p = 1; p <= map.positions(); ++p) {
        const report::Summary& layer = statistics.layers[std::size_t(p - 1)];
        SetRow(tblLayerStats, p - 1, QString::number(p),
               layer.values ? QStringList{report::DegreesText(layer.mean()), report::DegreesText(layer.maximum)} : QStringList{});
    }
    lstHotSpots->clear();
    for (const report::HotSpot& spot : statistics.hotSpots)
        lstHotSpots->addItem(tr("%1  %2（层平均 %3）")
                                 .arg(report::PlaceText(spot.channel, spot.position), report::DegreesText(spot.value),
                                      report::DegreesText(spot.layerMean)));
}

} // namespace ui
