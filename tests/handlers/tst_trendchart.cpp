#include "handlers/Measurement.h"
#include "handlers/TrendChart.h"
#include "support/TestWindow.h"
#include "ui/TrendChartWindow.h"
#include "ui/Twips.h"

#include <QDateTimeAxis>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QtTest>

namespace {

// Two channels of four sensors.
const QByteArray TwoOfFour = "2,2,4,1\r\n";

handlers::TrendChart& Chart(TestWindow& w)
{
    return w.handlers().trendChart;
}

void ClickBox(TestWindow& w, int group, int r)
{
    ui::ValueGroup* frame = w->grid.FrameShow[std::size_t(group - 1)];
    QTest::mouseClick(frame, Qt::LeftButton, {}, ui::twips::toPixels(frame->box(r)->geometry()).center());
}

// Group `group` answers with these raw values (sensors 1.. in order).
void Decode(TestWindow& w, int group, std::initializer_list<std::uint16_t> raws)
{
    serial::Bytes answer{2, 3, std::uint8_t(2 * raws.size())};
    for (std::uint16_t raw : raws) {
        answer.push_back(std::uint8_t(raw >> 8));
        answer.push_back(std::uint8_t(raw));
    }
    answer.insert(answer.end(), {0, 0});
    w.handlers().measurement.DoData(answer, group, int(raws.size()));
}

std::vector<double> Values(QLineSeries* series)
{
    std::vector<double> values;
    for (const QPointF& p : series->points())
        values.push_back(p.y());
    return values;
}

} // namespace

class TestTrendChart : public QObject {
    Q_OBJECT
private slots:
    // Opened with no sensor chosen, the chart shows each channel's minimum, mean and maximum of every
    // reading, fault words left out, until a box is clicked; a legend entry never breaks inside.
    void channelFiguresUntilASensorIsChosen()
    {
        TestWindow w("4,9600\r\n", TwoOfFour);
        w->show();
        QDateTime now = QDateTime::currentDateTime();
        Chart(w).setClock([&now] { return now = now.addSecs(1); });
        Decode(w, 1, {2000, 2100, 0xBAD2, 2600});
        Decode(w, 2, {65011, 1000, 1000, 1000}); // -5.25
        Decode(w, 1, {2200, 2200, 2200, 2200});
        w->cmdTrend->click();
        ui::TrendChartWindow* view = Chart(w).view();
        QCOMPARE(view->legendTexts(), QStringList({"通道1 最低", "通道1 平均", "通道1 最高", "通道2 最低", "通道2 平均", "通道2 最高"}));
        QCOMPARE(Values(view->segmentsOf("channel 1 0")[0]), (std::vector<double>{20.0, 22.0}));
        QCOMPARE(Values(view->segmentsOf("channel 1 1")[0]), (std::vector<double>{22.33, 22.0}));
        QCOMPARE(Values(view->segmentsOf("channel 1 2")[0]), (std::vector<double>{26.0, 22.0}));
        QCOMPARE(Values(view->segmentsOf("channel 2 0")[0]), (std::vector<double>{-5.25}));
        QCOMPARE(view->segmentsOf("channel 1 0")[0]->pen().color(), view->segmentsOf("channel 1 2")[0]->pen().color());
        QVERIFY(view->segmentsOf("channel 1 0")[0]->pen().color() != view->segmentsOf("channel 2 0")[0]->pen().color());
        for (QLegendMarker* marker : view->chart->legend()->markers())
            QVERIFY2(!marker->label().contains(QLatin1Char(' ')), qPrintable(marker->label()));

        ClickBox(w, 2, 1);
        QCOMPARE(view->legendTexts(), QStringList({"温度组2 2#  无数值"}));
        QVERIFY(view->segmentsOf("channel 1 0").empty());
    }

    // While the chart is open a click on a box charts its sensor and a second click takes it off;
    // the seventeenth is refused with a note. Closed, the grid ignores clicks.
    void clickingBoxes()
    {
        TestWindow w("4,9600\r\n", TwoOfFour);
        w->show();
        ClickBox(w, 1, 2);
        QVERIFY(Chart(w).store().series().empty());

        w->cmdTrend->click();
        ui::TrendChartWindow* view = Chart(w).view();
        QVERIFY(view && view->isVisible());
        ClickBox(w, 1, 2);
        ClickBox(w, 2, 0);
        QCOMPARE(view->legendTexts(), QStringList({"温度组1 3#  无数值", "温度组2 1#  无数值"}));
        ClickBox(w, 1, 2);
        QCOMPARE(view->legendTexts(), QStringList({"温度组2 1#  无数值"}));
        // A label is no box.
        ui::ValueGroup* frame = w->grid.FrameShow[0];
        QTest::mouseClick(frame, Qt::LeftButton, {}, ui::twips::toPixels(frame->label(1)->geometry()).center());
        QCOMPARE(view->legendTexts().size(), 1);

        for (int p = 1; p <= 15; ++p)
            QVERIFY(Chart(w).Toggle({3, p}));
        ClickBox(w, 2, 3);
        QCOMPARE(int(Chart(w).store().series().size()), 16);
        QVERIFY(!Chart(w).store().contains({2, 4}));
        QVERIFY2(view->lblTrendNote->text().contains("温度组2 4#"), qPrintable(view->lblTrendNote->text()));
        QCOMPARE(view->legendTexts().size(), 16);
        QVERIFY(w.dialogs.messages.isEmpty());
    }

    // Decoded groups feed the charted sensors; a fault word breaks the line and is marked; the legend
    // carries each sensor's minimum, maximum and mean.
    void faultsBreakTheLine()
    {
        TestWindow w("4,9600\r\n", TwoOfFour);
        w->cmdTrend->click();
        Chart(w).Toggle({1, 2});
        Chart(w).Toggle({2, 1});
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        for (std::uint16_t raw : {2500, 0xBAD2, 2600, 0xFF38}) {
            Decode(w, 1, {0, raw, 0, 0});
            Decode(w, 2, {0xB492});
            QTest::qWait(20);
        }
        // Zoomed to the readings, each falls in a slice of its own.
        ui::TrendChartWindow* view = Chart(w).view();
        view->axisX->setRange(QDateTime::fromMSecsSinceEpoch(start - 5), QDateTime::currentDateTime());
        QVERIFY(!Chart(w).followsHistory());
        Chart(w).Redraw();

        const auto segments = view->segmentsOf("温度组1 2#");
        QVERIFY(segments.size() >= 2);
        QCOMPARE(Values(segments[0]), std::vector<double>({25.0}));
        QCOMPARE(Values(segments[1]), std::vector<double>({26.0, -2.0}));
        QCOMPARE(view->marksOf("温度组1 2#").first->count(), 1);
        QCOMPARE(view->marksOf("温度组1 2#").first->at(0).y(), 25.0);
        QCOMPARE(view->marksOf("温度组1 2#").second->count(), 0);
        QCOMPARE(view->legendTexts()[0], QString("温度组1 2#  最小 -2.00  最大 26.00  平均 16.33  故障 1 次"));

        // Nothing but faults: no line, every reading marked.
        QCOMPARE(view->segmentsOf("温度组2 1#")[0]->count(), 0);
        QCOMPARE(view->marksOf("温度组2 1#").second->count(), 4);
        QCOMPARE(view->legendTexts()[1], QString("温度组2 1#  无数值  故障 4 次"));
    }

    // Sixteen sensors on fault words: marks on a chart with no line, no message.
    void sixteenOnFaultWords()
    {
        TestWindow w("4,9600\r\n", "2,2,8,1\r\n");
        w->cmdTrend->click();
        for (int p = 1; p <= 8; ++p) {
            Chart(w).Toggle({1, p});
            Chart(w).Toggle({2, p});
        }
        for (int i = 0; i < 3; ++i) {
            Decode(w, 1, {0xBAD2, 0xB492, 0xBAD2, 0xB492, 0xBAD2, 0xB492, 0xBAD2, 0xB492});
            Decode(w, 2, {0xBAD2, 0xBAD2, 0xBAD2, 0xBAD2, 0xB492, 0xB492, 0xB492, 0xB492});
        }
        Chart(w).Redraw();
        ui::TrendChartWindow* view = Chart(w).view();
        QCOMPARE(view->legendTexts().size(), 16);
        for (const QString& text : view->legendTexts())
            QVERIFY2(text.endsWith("无数值  故障 3 次"), qPrintable(text));
        const auto [low, high] = view->valueRange();
        QVERIFY(low < high);
        const auto [notWired, notRecognised] = view->marksOf("温度组2 1#");
        QVERIFY(notWired->count() >= 1);
        QCOMPARE(notWired->at(0).y(), (low + high) / 2);
        QCOMPARE(notRecognised->count(), 0);
        QVERIFY(w.dialogs.messages.isEmpty());
    }

    // Keys zoom and pan; the view then stays where the user put it until it is reset.
    void zoomPanAndReset()
    {
        TestWindow w("4,9600\r\n", TwoOfFour);
        w->cmdTrend->click();
        Chart(w).Toggle({1, 1});
        for (int i = 0; i < 3; ++i) {
            Decode(w, 1, {std::uint16_t(1000 + i * 100)});
            QTest::qWait(10);
        }
        Chart(w).Redraw();
        ui::TrendChartWindow* view = Chart(w).view();
        const auto whole = view->timeRange();
        QVERIFY(whole.second - whole.first >= 60'000);

        QTest::keyClick(view->chartView, Qt::Key_Plus);
        QVERIFY(!Chart(w).followsHistory());
        const auto zoomed = view->timeRange();
        QVERIFY(zoomed.second - zoomed.first < whole.second - whole.first);
        QTest::keyClick(view->chartView, Qt::Key_Left);
        QVERIFY(view->timeRange().first < zoomed.first);
        // New readings do not move a view the user has set.
        const auto panned = view->timeRange();
        Decode(w, 1, {1500});
        Chart(w).Redraw();
        QCOMPARE(view->timeRange(), panned);

        view->cmdTrendReset->click();
        QVERIFY(Chart(w).followsHistory());
        QCOMPARE(view->timeRange().second, Chart(w).store().timeRange().second);
        QTest::keyClick(view->chartView, Qt::Key_Minus);
        QVERIFY(!Chart(w).followsHistory());
        QTest::keyClick(view->chartView, Qt::Key_Home);
        QVERIFY(Chart(w).followsHistory());
    }

    // The picture as PNG, and the readings the axes show in the log's form.
    void exports()
    {
        TestWindow w("4,9600\r\n", TwoOfFour);
        w->cmdTrend->click();
        Chart(w).Toggle({1, 1});
        Chart(w).Toggle({1, 3});
        Decode(w, 1, {100, 0, 0xBAD2});
        QTest::qWait(30);
        const qint64 cut = QDateTime::currentMSecsSinceEpoch();
        QTest::qWait(30);
        Decode(w, 1, {200, 0, 0xFF38});
        ui::TrendChartWindow* view = Chart(w).view();
        view->axisX->setRange(QDateTime::fromMSecsSinceEpoch(cut), QDateTime::currentDateTime().addSecs(1));

        w.dialogs.fileAnswers = {w.path("chart.png"), w.path("shown.csv")};
        view->cmdTrendPng->click();
        QVERIFY(w.readFile("chart.png").startsWith("\x89PNG"));
        view->cmdTrendCsv->click();
        const QStringList lines = QString::fromUtf8(w.readFile("shown.csv")).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QString("\"time\",\"address\",\"channel\",\"position\",\"raw\",\"text\",\"value\""));
        QVERIFY2(lines[1].endsWith(",2,1,1,200,\"2.00\",2.00"), qPrintable(lines[1]));
        QVERIFY2(lines[2].endsWith(",2,1,3,65336,\"-2.00\",-2.00"), qPrintable(lines[2]));
        QCOMPARE(w.dialogs.fileRequests.size(), 2);

        // A file that cannot be written is told, and nothing else happens.
        w.dialogs.fileAnswers = {w.path("no such folder/chart.png")};
        view->cmdTrendPng->click();
        QCOMPARE(w.dialogs.messages.size(), 1);
    }

    void spanFromTheWindow()
    {
        TestWindow w("4,9600\r\n", TwoOfFour);
        w->cmdTrend->click();
        QCOMPARE(Chart(w).view()->spnTrendHours->value(), 24);
        Chart(w).view()->spnTrendHours->setValue(2);
        QCOMPARE(Chart(w).store().spanMs(), 2 * 3'600'000LL);
    }
};

QTEST_MAIN(TestTrendChart)
#include "tst_trendchart.moc"
