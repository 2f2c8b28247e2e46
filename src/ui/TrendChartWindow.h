#pragma once
// The trend chart window: charted sensors over time, one line each, broken where the module
// reported a fault and marked there (a diamond for "未接线", a triangle for "未识别"). The window
// draws what it is given; which sensors, which stretch of time and how many points is the
// handler's business.

#include "measure/TrendStore.h"

#include <QChartView>
#include <QWidget>
#include <optional>
#include <vector>

class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QSpinBox;
class QValueAxis;

namespace ui {

// The chart area. Mouse: drag a frame to zoom into it, right button zooms out, the wheel zooms about
// the pointer, dragging with the middle button (or with Shift held) pans. Keys: + and - zoom, the
// arrows pan, Home asks for the whole history again.
class TrendChartView : public QChartView {
    Q_OBJECT
public:
    explicit TrendChartView(QChart* chart, QWidget* parent = nullptr);

signals:
    void resetRequested();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QPointF> m_panFrom;
};

struct TrendLine {
    QString key;    // the same for as long as the line is charted: it keeps its colour
    QString legend; // name and statistics, beside the line's legend entry
    measure::TrendDrawing drawing;
    QColor colour;  // invalid: the next free colour of the palette
    Qt::PenStyle style = Qt::SolidLine;
};

class TrendChartWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxLines = 16;

    explicit TrendChartWindow(QWidget* parent = nullptr);

    QChart* chart = nullptr;
    TrendChartView* chartView = nullptr;
    QDateTimeAxis* axisX = nullptr;
    QValueAxis* axisY = nullptr;
    QPushButton* cmdTrendReset = nullptr;
    QPushButton* cmdTrendPng = nullptr;
    QPushButton* cmdTrendCsv = nullptr;
    QSpinBox* spnTrendHours = nullptr; // how many hours of history each sensor keeps
    QLabel* lblTrendNote = nullptr; // what the user can do, or why a click did nothing

    // Shows the lines over the given ranges; a mark with no level of its own sits at mid-height.
    void draw(const std::vector<TrendLine>& lines, qint64 fromMs, qint64 toMs, double low, double high);

    std::pair<qint64, qint64> timeRange() const;
    std::pair<double, double> valueRange() const;
    // Width of the plot in pixels: about as many points as are worth drawing across it.
    int plotWidth() const;
    // The legend entries, in order; the spaces that keep an entry on one line read as spaces.
    QStringList legendTexts() const;
    // A colour of the palette, by number (wrapping round).
    static QColor paletteColour(int index);
    // The line segments of a charted key, and its marks of either kind, as drawn.
    std::vector<QLineSeries*> segmentsOf(const QString& key) const;
    std::pair<QScatterSeries*, QScatterSeries*> marksOf(const QString& key) const;

signals:
    // The user zoomed or panned.
    void viewChanged();

private:
    struct Pen {
        QString key;
        QColor color;
        Qt::PenStyle style = Qt::SolidLine;
        std::vector<QLineSeries*> segments; // the first carries the legend entry
        QScatterSeries* notWired = nullptr;
        QScatterSeries* notRecognised = nullptr;
    };
    Pen& penFor(const TrendLine& line);
    void attach(QAbstractSeries* series, bool inLegend);
    void dropPen(Pen& pen);
    const Pen* findPen(const QString& key) const;

    std::vector<Pen> m_pens;
    bool m_drawing = false; // range changes made by draw() are not the user's
};

} // namespace ui
