#pragma once
// The trend chart window: charted sensors over time, one line each, broken where the module
// reported a fault or sent a suspect value. Those readings are marked on a strip below the plot, a
// row for each kind ("未接线", "未识别", "可疑"), so that no mark reads as a temperature and the value
// axis is made of plausible values alone. The window draws what it is given; which sensors, which
// stretch of time and how many points is the handler's business.

#include "measure/TrendStore.h"

#include <QChartView>
#include <QWidget>
#include <optional>
#include <vector>

class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPushButton;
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
    QString legend;  // the name beside the line's legend entry; none: no entry
    QString figures; // its statistics, on a second line of the entry
    measure::TrendDrawing drawing;
    QColor colour{}; // invalid: the next free colour of the palette
    Qt::PenStyle style = Qt::SolidLine;
};

// The marks' strip under the plot: a row for each kind, named at its left, each line's marks in its
// colour at their times, over the plot's width.
class TrendMarkStrip : public QWidget {
public:
    struct Marks {
        QColor colour;
        std::vector<qint64> times[measure::MarkKinds];
    };
    explicit TrendMarkStrip(QWidget* parent = nullptr);
    // The plot's left and right edges in the strip's coordinates, and the times there.
    void setSpan(double left, double right, qint64 fromMs, qint64 toMs);
    void setMarks(std::vector<Marks> marks);
    // Width of the widest row name.
    int namesWidth() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_left = 0, m_right = 0;
    qint64 m_fromMs = 0, m_toMs = 1;
    std::vector<Marks> m_marks;
};

// What the line styles of the channels' figures mean: dashed the lowest, solid the mean, dotted the highest.
class TrendStyleKey : public QWidget {
public:
    static constexpr Qt::PenStyle Styles[3] = {Qt::DashLine, Qt::SolidLine, Qt::DotLine};
    explicit TrendStyleKey(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The texts beside the three styles, in order.
    QStringList texts() const;

protected:
    void paintEvent(QPaintEvent* event) override;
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
    TrendMarkStrip* markStrip = nullptr;
    QLabel* lblTrendEmpty = nullptr; // over the plot while there is nothing to draw
    TrendStyleKey* styleKey = nullptr;
    QPushButton* cmdTrendReset = nullptr;
    QPushButton* cmdTrendPng = nullptr;
    QPushButton* cmdTrendCsv = nullptr;
    QSpinBox* spnTrendHours = nullptr; // how many hours of history each sensor keeps
    QLabel* lblTrendNote = nullptr; // what the user can do, or why a click did nothing

    // Shows the lines over the given ranges, and says "尚无读数" when none has a point or a mark.
    void draw(const std::vector<TrendLine>& lines, qint64 fromMs, qint64 toMs, double low, double high);

    std::pair<qint64, qint64> timeRange() const;
    std::pair<double, double> valueRange() const;
    // Width of the plot in pixels: about as many points as are worth drawing across it.
    int plotWidth() const;
    // The legend entries, in order, each its name and figures on one line.
    QStringList legendTexts() const;
    // A colour of the palette, by number (wrapping round).
    static QColor paletteColour(int index);
    // The line segments of a charted key, and its marks of a kind, as drawn.
    std::vector<QLineSeries*> segmentsOf(const QString& key) const;
    std::vector<qint64> marksOf(const QString& key, measure::MarkKind kind) const;
    // The grab of the plot with its strip, as exported.
    QPixmap picture();

signals:
    // The user zoomed or panned.
    void viewChanged();

private:
    struct Pen {
        QString key;
        QColor color;
        Qt::PenStyle style = Qt::SolidLine;
        std::vector<QLineSeries*> segments; // the first carries the legend entry
        QString legend;                     // as given: name and figures
        std::vector<qint64> marks[measure::MarkKinds];
    };
    Pen& penFor(const TrendLine& line);
    void attach(QAbstractSeries* series, bool inLegend);
    // The strip's span under the chart's plot: the same left and right edges and times.
    void alignStrip();
    void dropPen(Pen& pen);
    const Pen* findPen(const QString& key) const;

    std::vector<Pen> m_pens;
    bool m_drawing = false; // range changes made by draw() are not the user's
};

} // namespace ui
