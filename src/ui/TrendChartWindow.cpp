#include "ui/TrendChartWindow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace ui {

namespace {

constexpr double ZoomStep = 1.25;
constexpr int PanStepPixels = 30;
// The strip's rows, in pixels, the room above and below them, and the room right of their names.
constexpr int StripRowHeight = 18;
constexpr int StripRoom = 6;
constexpr int StripNameRoom = 8;
constexpr int MarkSize = 9;

const char* const MarkRows[measure::MarkKinds] = {QT_TRANSLATE_NOOP("ui::TrendChartWindow", "未接线"),
                                                  QT_TRANSLATE_NOOP("ui::TrendChartWindow", "未识别"),
                                                  QT_TRANSLATE_NOOP("ui::TrendChartWindow", "可疑")};
// A diamond, a triangle and a circle, about the origin.
QPainterPath MarkShape(measure::MarkKind kind)
{
    const double r = MarkSize / 2.0;
    QPainterPath path;
    switch (kind) {
    case measure::MarkKind::NotWired: path.addPolygon(QPolygonF({{0, -r}, {r, 0}, {0, r}, {-r, 0}, {0, -r}})); break;
    case measure::MarkKind::NotRecognised: path.addPolygon(QPolygonF({{0, -r}, {r, r}, {-r, r}, {0, -r}})); break;
    case measure::MarkKind::Suspect: path.addEllipse(QPointF(), r, r); break;
    }
    return path;
}

const char* const StyleTexts[3] = {QT_TRANSLATE_NOOP("ui::TrendStyleKey", "最低"), QT_TRANSLATE_NOOP("ui::TrendStyleKey", "平均"),
                                   QT_TRANSLATE_NOOP("ui::TrendStyleKey", "最高")};
constexpr int StyleLineLength = 28;
constexpr int StyleSpacing = 14;

// Sixteen colours that stay apart on white.
const QColor Palette[TrendChartWindow::MaxLines] = {
    QColor(31, 119, 180), QColor(255, 127, 14), QColor(44, 160, 44),  QColor(214, 39, 40),
    QColor(148, 103, 189), QColor(140, 86, 75), QColor(227, 119, 194), QColor(127, 127, 127),
    QColor(188, 189, 34), QColor(23, 190, 207), QColor(0, 0, 128),    QColor(128, 0, 0),
    QColor(0, 128, 128),  QColor(255, 0, 255),  QColor(85, 107, 47),   QColor(0, 0, 0),
};

QList<QPointF> Points(const std::vector<measure::TrendPoint>& points)
{
    QList<QPointF> list;
    list.reserve(qsizetype(points.size()));
    for (const measure::TrendPoint& p : points)
        list.append(QPointF(double(p.ms), p.value));
    return list;
}

} // namespace

TrendChartView::TrendChartView(QChart* chart, QWidget* parent)
    : QChartView(chart, parent)
{
    setObjectName(QStringLiteral("trendChartView"));
    setRubberBand(QChartView::RectangleRubberBand);
    setFocusPolicy(Qt::StrongFocus);
}

void TrendChartView::wheelEvent(QWheelEvent* event)
{
    const double factor = event->angleDelta().y() > 0 ? ZoomStep : 1 / ZoomStep;
    const QPointF at = chart()->mapFromScene(mapToScene(event->position().toPoint()));
    const QRectF area = chart()->plotArea();
    if (!area.contains(at)) {
        chart()->zoom(factor);
        return;
    }
    // The point under the pointer stays where it is.
    chart()->zoomIn(QRectF(at.x() - (at.x() - area.left()) / factor, at.y() - (at.y() - area.top()) / factor,
                           area.width() / factor, area.height() / factor));
    event->accept();
}

void TrendChartView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: chart()->zoom(ZoomStep); break;
    case Qt::Key_Minus: chart()->zoom(1 / ZoomStep); break;
    case Qt::Key_Left: chart()->scroll(-PanStepPixels, 0); break;
    case Qt::Key_Right: chart()->scroll(PanStepPixels, 0); break;
    case Qt::Key_Up: chart()->scroll(0, PanStepPixels); break;
    case Qt::Key_Down: chart()->scroll(0, -PanStepPixels); break;
    case Qt::Key_Home: emit resetRequested(); break;
    default: QChartView::keyPressEvent(event); return;
    }
    event->accept();
}

void TrendChartView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && event->modifiers() & Qt::ShiftModifier)) {
        m_panFrom = event->position();
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void TrendChartView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_panFrom) {
        const QPointF step = event->position() - *m_panFrom;
        chart()->scroll(-step.x(), step.y());
        m_panFrom = event->position();
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void TrendChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_panFrom) {
        m_panFrom.reset();
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

TrendStyleKey::TrendStyleKey(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("trendStyleKey"));
    setAccessibleName(texts().join(QStringLiteral(", ")));
}

QStringList TrendStyleKey::texts() const
{
    const QString styles[3] = {QCoreApplication::translate("ui::TrendStyleKey", "虚线"), QCoreApplication::translate("ui::TrendStyleKey", "实线"),
                               QCoreApplication::translate("ui::TrendStyleKey", "点线")};
    QStringList list;
    for (int k = 0; k < 3; ++k)
        list << QCoreApplication::translate("ui::TrendStyleKey", "%1：%2").arg(styles[k], QCoreApplication::translate("ui::TrendStyleKey", StyleTexts[k]));
    return list;
}

QSize TrendStyleKey::sizeHint() const
{
    int width = 0;
    for (const char* text : StyleTexts)
        width += StyleLineLength + 4 + fontMetrics().horizontalAdvance(QCoreApplication::translate("ui::TrendStyleKey", text)) + StyleSpacing;
    return {width, fontMetrics().height() + 4};
}

void TrendStyleKey::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int middle = height() / 2;
    int x = 0;
    for (int k = 0; k < 3; ++k) {
        painter.setPen(QPen(palette().color(QPalette::WindowText), 2, Styles[k]));
        painter.drawLine(x, middle, x + StyleLineLength, middle);
        x += StyleLineLength + 4;
        const QString text = QCoreApplication::translate("ui::TrendStyleKey", StyleTexts[k]);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += fontMetrics().horizontalAdvance(text) + StyleSpacing;
    }
}

TrendChartWindow::TrendChartWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmTrend"));
    setWindowTitle(tr("趋势图"));
    resize(1200, 800);

    chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignRight);
    axisX = new QDateTimeAxis;
    axisX->setTitleText(tr("时间"));
    axisX->setTickCount(7);
    axisY = new QValueAxis;
    axisY->setTitleText(tr("数值"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    const auto userChange = [this] {
        if (!m_drawing)
            emit viewChanged();
    };
    connect(axisX, &QDateTimeAxis::rangeChanged, this, userChange);
    connect(axisY, &QValueAxis::rangeChanged, this, userChange);
    chartView = new TrendChartView(chart, this);

    markStrip = new TrendMarkStrip(this);
    connect(chart, &QChart::plotAreaChanged, this, &TrendChartWindow::alignStrip);
    connect(axisX, &QDateTimeAxis::rangeChanged, this, &TrendChartWindow::alignStrip);

    lblTrendEmpty = new QLabel(tr("尚无读数"), this);
    lblTrendEmpty->setObjectName(QStringLiteral("lblTrendEmpty"));
    lblTrendEmpty->setAlignment(Qt::AlignCenter);
    lblTrendEmpty->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont emptyFont = lblTrendEmpty->font();
    emptyFont.setPointSizeF(emptyFont.pointSizeF() * 1.5);
    lblTrendEmpty->setFont(emptyFont);
    lblTrendEmpty->setStyleSheet(QStringLiteral("color: gray; background: transparent"));
    styleKey = new TrendStyleKey(this);

    cmdTrendReset = new QPushButton(tr("复位视图"), this);
    cmdTrendReset->setObjectName(QStringLiteral("cmdTrendReset"));
    cmdTrendPng = new QPushButton(tr("导出图片"), this);
    cmdTrendPng->setObjectName(QStringLiteral("cmdTrendPng"));
    cmdTrendCsv = new QPushButton(tr("导出数据"), this);
    cmdTrendCsv->setObjectName(QStringLiteral("cmdTrendCsv"));
    spnTrendHours = new QSpinBox(this);
    spnTrendHours->setObjectName(QStringLiteral("spnTrendHours"));
    spnTrendHours->setRange(1, 72);
    spnTrendHours->setValue(24);
    spnTrendHours->setPrefix(tr("保留 "));
    spnTrendHours->setSuffix(tr(" 小时"));
    spnTrendHours->setAccessibleName(tr("保留小时数"));
    lblTrendNote = new QLabel(this);
    lblTrendNote->setObjectName(QStringLiteral("lblTrendNote"));
    lblTrendNote->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblTrendNote, 1);
    buttons->addWidget(spnTrendHours);
    buttons->addWidget(cmdTrendReset);
    buttons->addWidget(cmdTrendPng);
    buttons->addWidget(cmdTrendCsv);
    auto* plot = new QGridLayout;
    plot->addWidget(chartView, 0, 0);
    plot->addWidget(lblTrendEmpty, 0, 0); // over the chart
    plot->addWidget(styleKey, 0, 0, Qt::AlignTop | Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(plot, 1);
    layout->addWidget(markStrip);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addLayout(buttons);
}

void TrendChartWindow::alignStrip()
{
    const QRectF plot = chart->plotArea();
    // The row names need room left of the plot: the chart makes it where its value axis takes less.
    const int needed = markStrip->namesWidth() + StripNameRoom;
    const double left = markStrip->mapFrom(this, chartView->mapTo(this, chartView->mapFromScene(plot.topLeft()))).x();
    if (left < needed && !plot.isEmpty()) {
        QMargins margins = chart->margins();
        margins.setLeft(margins.left() + int(std::ceil(needed - left)));
        chart->setMargins(margins); // the plot area changes again, and then the strip follows
        return;
    }
    markStrip->setSpan(left, left + plot.width(), axisX->min().toMSecsSinceEpoch(), axisX->max().toMSecsSinceEpoch());
}

TrendMarkStrip::TrendMarkStrip(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("trendMarkStrip"));
    setAccessibleName(QCoreApplication::translate("ui::TrendChartWindow", "未接线、未识别和可疑的读数"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TrendMarkStrip::setSpan(double left, double right, qint64 fromMs, qint64 toMs)
{
    m_left = left;
    m_right = right;
    m_fromMs = fromMs;
    m_toMs = std::max(toMs, fromMs + 1);
    update();
}

void TrendMarkStrip::setMarks(std::vector<Marks> marks)
{
    m_marks = std::move(marks);
    update();
}

int TrendMarkStrip::namesWidth() const
{
    int width = 0;
    for (const char* name : MarkRows)
        width = std::max(width, fontMetrics().horizontalAdvance(QCoreApplication::translate("ui::TrendChartWindow", name)));
    return width;
}

QSize TrendMarkStrip::sizeHint() const
{
    return {namesWidth() + StripNameRoom + 100, measure::MarkKinds * StripRowHeight + 2 * StripRoom};
}

void TrendMarkStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = palette().color(QPalette::WindowText);
    const QRectF rows(m_left, StripRoom, m_right - m_left, measure::MarkKinds * StripRowHeight);
    painter.fillRect(rows, Qt::white); // as the plot's
    for (int k = 0; k < measure::MarkKinds; ++k) {
        const int top = StripRoom + k * StripRowHeight;
        const double middle = top + StripRowHeight / 2.0;
        painter.setPen(text);
        painter.drawText(QRectF(0, top, m_left - StripNameRoom, StripRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QCoreApplication::translate("ui::TrendChartWindow", MarkRows[k]));
        painter.setPen(QPen(QColor(220, 220, 220), 1));
        painter.drawLine(QPointF(m_left, middle), QPointF(m_right, middle));
        const QPainterPath shape = MarkShape(measure::MarkKind(k));
        const double scale = (m_right - m_left) / double(m_toMs - m_fromMs);
        for (const Marks& marks : m_marks) {
            painter.setPen(QPen(marks.colour.darker(), 1));
            painter.setBrush(marks.colour);
            for (qint64 ms : marks.times[k])
                if (ms >= m_fromMs && ms <= m_toMs)
                    painter.drawPath(shape.translated(m_left + double(ms - m_fromMs) * scale, middle));
        }
    }
    painter.setPen(QPen(QColor(160, 160, 160), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rows);
}

void TrendChartWindow::attach(QAbstractSeries* series, bool inLegend)
{
    chart->addSeries(series);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    if (!inLegend)
        for (QLegendMarker* marker : chart->legend()->markers(series))
            marker->setVisible(false);
}

QColor TrendChartWindow::paletteColour(int index)
{
    return Palette[std::size_t(index) % MaxLines];
}

TrendChartWindow::Pen& TrendChartWindow::penFor(const TrendLine& line)
{
    for (Pen& pen : m_pens)
        if (pen.key == line.key)
            return pen;
    QColor color = line.colour.isValid() ? line.colour : Palette[0];
    if (!line.colour.isValid())
        for (const QColor& candidate : Palette)
            if (std::none_of(m_pens.begin(), m_pens.end(), [&](const Pen& p) { return p.color == candidate; })) {
                color = candidate;
                break;
            }
    Pen pen{line.key, color, line.style, {}, {}, {}};
    pen.segments.push_back(new QLineSeries);
    pen.segments[0]->setPen(QPen(color, 2, line.style));
    attach(pen.segments[0], !line.legend.isEmpty());
    m_pens.push_back(pen);
    return m_pens.back();
}

void TrendChartWindow::dropPen(Pen& pen)
{
    for (QLineSeries* segment : pen.segments) {
        chart->removeSeries(segment);
        delete segment;
    }
}

const TrendChartWindow::Pen* TrendChartWindow::findPen(const QString& key) const
{
    for (const Pen& pen : m_pens)
        if (pen.key == key)
            return &pen;
    return nullptr;
}

void TrendChartWindow::draw(const std::vector<TrendLine>& lines, qint64 fromMs, qint64 toMs, double low, double high)
{
    m_drawing = true;
    axisX->setRange(QDateTime::fromMSecsSinceEpoch(fromMs), QDateTime::fromMSecsSinceEpoch(toMs));
    axisX->setFormat(toMs - fromMs > 24LL * 3600 * 1000 ? QStringLiteral("MM-dd HH:mm") : QStringLiteral("HH:mm:ss"));
    axisY->setRange(low, high);
    m_drawing = false;

    for (auto it = m_pens.begin(); it != m_pens.end();) {
        if (std::none_of(lines.begin(), lines.end(), [&](const TrendLine& l) { return l.key == it->key; })) {
            dropPen(*it);
            it = m_pens.erase(it);
        } else {
            ++it;
        }
    }
    bool empty = true;
    for (const TrendLine& line : lines) {
        Pen& pen = penFor(line);
        const auto& segments = line.drawing.segments;
        while (pen.segments.size() < segments.size()) {
            auto* segment = new QLineSeries;
            segment->setPen(QPen(pen.color, 2, pen.style));
            attach(segment, false);
            pen.segments.push_back(segment);
        }
        for (std::size_t i = 0; i < pen.segments.size(); ++i) {
            if (i < segments.size())
                pen.segments[i]->replace(Points(segments[i]));
            else if (pen.segments[i]->count())
                pen.segments[i]->clear();
        }
        // The figures under the name: an entry of one line would be cut at the room the chart gives
        // its legend. No line breaks inside either part.
        const auto unbroken = [](const QString& text) { return QString(text).toHtmlEscaped().replace(QLatin1Char(' '), QChar::Nbsp); };
        pen.segments[0]->setName(line.figures.isEmpty() ? unbroken(line.legend)
                                                        : unbroken(line.legend) + QStringLiteral("<br>") + unbroken(line.figures));
        pen.legend = line.figures.isEmpty() ? line.legend : line.legend + QStringLiteral("  ") + line.figures;

        for (auto& times : pen.marks)
            times.clear();
        for (const measure::TrendMark& mark : line.drawing.marks)
            pen.marks[int(mark.kind)].push_back(mark.ms);
        empty = empty && segments.empty() && line.drawing.marks.empty();
    }
    std::vector<TrendMarkStrip::Marks> marks;
    for (const Pen& pen : m_pens) {
        TrendMarkStrip::Marks& own = marks.emplace_back();
        own.colour = pen.color;
        for (int k = 0; k < measure::MarkKinds; ++k)
            own.times[k] = pen.marks[k];
    }
    markStrip->setMarks(std::move(marks));
    lblTrendEmpty->setVisible(empty);
}

std::pair<qint64, qint64> TrendChartWindow::timeRange() const
{
    return {axisX->min().toMSecsSinceEpoch(), axisX->max().toMSecsSinceEpoch()};
}

std::pair<double, double> TrendChartWindow::valueRange() const
{
    return {axisY->min(), axisY->max()};
}

int TrendChartWindow::plotWidth() const
{
    return std::max(1, int(chart->plotArea().width()));
}

QStringList TrendChartWindow::legendTexts() const
{
    QStringList texts;
    for (const Pen& pen : m_pens)
        if (!pen.legend.isEmpty())
            texts << pen.legend;
    return texts;
}

std::vector<QLineSeries*> TrendChartWindow::segmentsOf(const QString& key) const
{
    const Pen* pen = findPen(key);
    return pen ? pen->segments : std::vector<QLineSeries*>{};
}

std::vector<qint64> TrendChartWindow::marksOf(const QString& key, measure::MarkKind kind) const
{
    const Pen* pen = findPen(key);
    return pen ? pen->marks[int(kind)] : std::vector<qint64>{};
}

QPixmap TrendChartWindow::picture()
{
    QPixmap picture(chartView->width(), chartView->height() + markStrip->height());
    picture.fill(palette().color(QPalette::Window));
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, chartView->grab());
    painter.drawPixmap(0, chartView->height(), markStrip->grab());
    return picture;
}

} // namespace ui
