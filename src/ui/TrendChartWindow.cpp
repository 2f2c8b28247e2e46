#include "ui/TrendChartWindow.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace ui {

namespace {

constexpr double ZoomStep = 1.25;
constexpr int PanStepPixels = 30;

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

TrendChartWindow::TrendChartWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmTrend"));
    setWindowTitle(tr("趋势图"));
    resize(1100, 650);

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
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chartView, 1);
    layout->addLayout(buttons);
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
    Pen pen{line.key, color, line.style, {}, new QScatterSeries, new QScatterSeries};
    pen.segments.push_back(new QLineSeries);
    pen.segments[0]->setPen(QPen(color, 2, line.style));
    attach(pen.segments[0], true);
    const struct { QScatterSeries* series; QScatterSeries::MarkerShape shape; } marks[] = {
        {pen.notWired, QScatterSeries::MarkerShapeRotatedRectangle},
        {pen.notRecognised, QScatterSeries::MarkerShapeTriangle},
    };
    for (const auto& mark : marks) {
        mark.series->setMarkerShape(mark.shape);
        mark.series->setMarkerSize(10);
        mark.series->setColor(color);
        mark.series->setBorderColor(color.darker());
        attach(mark.series, false);
    }
    m_pens.push_back(pen);
    return m_pens.back();
}

void TrendChartWindow::dropPen(Pen& pen)
{
    for (QLineSeries* segment : pen.segments) {
        chart->removeSeries(segment);
        delete segment;
    }
    for (QScatterSeries* marks : {pen.notWired, pen.notRecognised}) {
        chart->removeSeries(marks);
        delete marks;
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
        // Entries wrap between one another, never inside one.
        pen.segments[0]->setName(QString(line.legend).replace(QLatin1Char(' '), QChar::Nbsp));

        QList<QPointF> notWired, notRecognised;
        for (const measure::FaultMark& mark : line.drawing.marks) {
            const QPointF at(double(mark.ms), std::isnan(mark.level) ? (low + high) / 2 : mark.level);
            (mark.fault == measure::Fault::NotWired ? notWired : notRecognised).append(at);
        }
        pen.notWired->replace(notWired);
        pen.notRecognised->replace(notRecognised);
    }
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
        texts << QString(pen.segments[0]->name()).replace(QChar::Nbsp, QLatin1Char(' '));
    return texts;
}

std::vector<QLineSeries*> TrendChartWindow::segmentsOf(const QString& key) const
{
    const Pen* pen = findPen(key);
    return pen ? pen->segments : std::vector<QLineSeries*>{};
}

std::pair<QScatterSeries*, QScatterSeries*> TrendChartWindow::marksOf(const QString& key) const
{
    const Pen* pen = findPen(key);
    return pen ? std::pair{pen->notWired, pen->notRecognised} : std::pair<QScatterSeries*, QScatterSeries*>{};
}

} // namespace ui
