#include "handlers/Measurement.h"
#include "handlers/TrendChart.h"
#include "support/TestWindow.h"
#include "ui/TrendChartWindow.h"
#include "ui/Twips.h"

#include <QDateTimeAxis>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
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

// The legend entries that are cut short or lie outside the legend's room, and how many are whole.
std::pair<QStringList, int> LegendFit(ui::TrendChartWindow* view)
{
    QLegend* legend = view->chart->legend();
    const QRectF room = legend->sceneBoundingRect().adjusted(-0.5, -0.5, 0.5, 0.5);
    QStringList cut;
    int whole = 0;
    QList<QGraphicsItem*> items = legend->childItems();
    while (!items.isEmpty()) {
        QGraphicsItem* item = items.takeFirst();
        items += item->childItems();
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible() || text->toPlainText().isEmpty())
            continue;
        const QString shown = text->toPlainText().replace(QChar::Nbsp, QLatin1Char(' '));
        if (shown.endsWith(QStringLiteral("...")) || !room.contains(text->sceneBoundingRect()))
            cut << shown;
        else
            ++whole;
    }
    return {cut, whole};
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
        // One entry a channel, its three lines told apart by their styles and the key.
        QCOMPARE(view->legendTexts(), QStringList({"通道1", "通道2"}));
        QVERIFY(view->styleKey->isVisible());
        QCOMPARE(view->segmentsOf("channel 1 0")[0]->pen().style(), Qt::DashLine);
        QCOMPARE(view->segmentsOf("channel 1 1")[0]->pen().style(), Qt::SolidLine);
        QCOMPARE(view->segmentsOf("channel 1 2")[0]->pen().style(), Qt::DotLine);
        QCOMPARE(Values(view->segmentsOf("channel 1 0")[0]), (std::vector<double>{20.0, 22.0}));
        QCOMPARE(Values(view->segmentsOf("channel 1 1")[0]), (std::vector<double>{22.33, 22.0}));
        QCOMPARE(Values(view->segmentsOf("channel 1 2")[0]), (std::vector<double>{26.0, 22.0}));
        QCOMPARE(Values(view->segmentsOf("channel 2 0")[0]), (std::vector<double>{-5.25}));
        QCOMPARE(view->segmentsOf("channel 1 0")[0]->pen().color(), view->segmentsOf("channel 1 2")[0]->pen().color());
        QVERIFY(view->segmentsOf("channel 1 0")[0]->pen().color() != view->segmentsOf("channel 2 0")[0]->pen().color());
        for (QLegendMarker* marker : view->chart->legend()->markers())
            QVERIFY2(!marker->label().contains(QLatin1Char(' ')), qPrintable(marker->label()));

        // The sensor comes with its past.
        ClickBox(w, 2, 1);
        QCOMPARE(view->legendTexts(), QStringList({"通道2 2#  最小 10.00  最大 10.00  平均 10.00"}));
        QCOMPARE(Values(view->segmentsOf("sensor 2 2")[0]), (std::vector<double>{10.0}));
        QVERIFY(view->segmentsOf("channel 1 0").empty());
        QVERIFY(!view->styleKey->isVisible());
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
        QCOMPARE(view->legendTexts(), QStringList({"通道1 3#  无数值", "通道2 1#  无数值"}));
        ClickBox(w, 1, 2);
        QCOMPARE(view->legendTexts(), QStringList({"通道2 1#  无数值"}));
        // A label is no box.
        ui::ValueGroup* frame = w->grid.FrameShow[0];
        QTest::mouseClick(frame, Qt::LeftButton, {}, ui::twips::toPixels(frame->label(1)->geometry()).center());
        QCOMPARE(view->legendTexts().size(), 1);

        for (int p = 1; p <= 15; ++p)
            QVERIFY(Chart(w).Toggle({3, p}));
        ClickBox(w, 2, 3);
        QCOMPARE(int(Chart(w).store().series().size()), 16);
        QVERIFY(!Chart(w).store().contains({2, 4}));
        QVERIFY2(view->lblTrendNote->text().contains("通道2 4#"), qPrintable(view->lblTrendNote->text()));
        QCOMPARE(view->legendTexts().size(), 16);
        QVERIFY(w.dialogs.messages.isEmpty());
    }

    // Decoded groups feed the charted sensors; a fault word breaks the line and is marked on the strip,
    // a row for each kind; the legend carries each sensor's minimum, maximum and mean.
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

        const auto segments = view->segmentsOf("sensor 1 2");
        QVERIFY(segments.size() >= 2);
        QCOMPARE(Values(segments[0]), std::vector<double>({25.0}));
        QCOMPARE(Values(segments[1]), std::vector<double>({26.0, -2.0}));
        QCOMPARE(view->marksOf("sensor 1 2", measure::MarkKind::NotWired).size(), std::size_t(1));
        QCOMPARE(view->marksOf("sensor 1 2", measure::MarkKind::NotRecognised).size(), std::size_t(0));
        QCOMPARE(view->legendTexts()[0], QString("通道1 2#  最小 -2.00  最大 26.00  平均 16.33  故障 1 次"));

        // Nothing but faults: no line, every reading marked.
        QCOMPARE(view->segmentsOf("sensor 2 1")[0]->count(), 0);
        QCOMPARE(view->marksOf("sensor 2 1", measure::MarkKind::NotRecognised).size(), std::size_t(4));
        QCOMPARE(view->legendTexts()[1], QString("通道2 1#  无数值  故障 4 次"));
        QVERIFY(!view->lblTrendEmpty->isVisible());
    }

    // Sixteen sensors on fault words: marks on the strip, each kind on its row, no line, no message.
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
        QVERIFY(!view->marksOf("sensor 2 1", measure::MarkKind::NotWired).empty());
        QVERIFY(!view->marksOf("sensor 2 5", measure::MarkKind::NotRecognised).empty());
        QCOMPARE(view->marksOf("sensor 2 1", measure::MarkKind::NotRecognised).size(), std::size_t(0));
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

    // A sensor is named by its channel, whatever the grid's caption of its group.
    void sensorsAreNamedByChannel()
    {
        TestWindow w("4,9600\r\n", "1,10,160,1\r\n");
        QCOMPARE(w->grid.FrameShow[3]->title(), QString("温湿度组"));
        w->cmdTrend->click();
        Chart(w).Toggle({4, 81});
        QCOMPARE(Chart(w).view()->legendTexts(), QStringList({"通道4 81#  无数值"}));
    }

    // Every sensor read is kept: one chosen after ten cycles shows the ten at once, the chart open or not.
    void aChosenSensorShowsItsPast()
    {
        TestWindow w("4,9600\r\n", TwoOfFour);
        QDateTime now = QDateTime::currentDateTime();
        Chart(w).setClock([&now] { return now = now.addSecs(1); });
        for (int cycle = 0; cycle < 10; ++cycle) {
            Decode(w, 1, {std::uint16_t(2000 + cycle), 2100, std::uint16_t(cycle == 4 ? 0xBAD2 : 2200)});
            Decode(w, 2, {1000});
        }
        w->cmdTrend->click();
        Chart(w).Toggle({1, 1});
        Chart(w).Toggle({1, 3});
        ui::TrendChartWindow* view = Chart(w).view();
        const std::vector<double> first = Values(view->segmentsOf("sensor 1 1")[0]);
        QCOMPARE(first.size(), std::size_t(10));
        QCOMPARE(first.front(), 20.0);
        QCOMPARE(first.back(), 20.09);
        QCOMPARE(view->legendTexts()[1], QString("通道1 3#  最小 22.00  最大 22.00  平均 22.00  故障 1 次"));
        QCOMPARE(view->marksOf("sensor 1 3", measure::MarkKind::NotWired).size(), std::size_t(1));
    }

    // The power-on value after a fault, or first, is marked on the strip, neither drawn nor scaled:
    // on the channels' figures and on a chosen sensor alike.
    void aPowerOnValueTakesNoPartInTheAxis()
    {
        TestWindow w("4,9600\r\n", TwoOfFour);
        QDateTime now = QDateTime::currentDateTime();
        Chart(w).setClock([&now] { return now = now.addSecs(1); });
        Decode(w, 1, {2000, 8500, 2200});
        for (int cycle = 0; cycle < 5; ++cycle)
            Decode(w, 1, {std::uint16_t(2000 + cycle), 2100, 2200});
        w->cmdTrend->click();
        ui::TrendChartWindow* view = Chart(w).view();
        const auto axis = [view] { return view->valueRange(); };
        QVERIFY2(axis().second < 23, qPrintable(QString::number(axis().second)));
        QCOMPARE(Values(view->segmentsOf("channel 1 2")[0]).front(), 22.0);
        QCOMPARE(view->marksOf("channel 1 1", measure::MarkKind::Suspect).size(), std::size_t(1));

        Chart(w).Toggle({1, 2});
        QVERIFY2(axis().second < 23, qPrintable(QString::number(axis().second)));
        QCOMPARE(Values(view->segmentsOf("sensor 1 2")[0]).size(), std::size_t(5));
        QCOMPARE(view->marksOf("sensor 1 2", measure::MarkKind::Suspect).size(), std::size_t(1));
        QCOMPARE(view->legendTexts()[0], QString("通道1 2#  最小 21.00  最大 21.00  平均 21.00  可疑 1 次"));

        // Three in a row are a value again, and then they count.
        Decode(w, 1, {2000, 0xBAD2, 2200});
        for (int cycle = 0; cycle < 3; ++cycle)
            Decode(w, 1, {2000, 8500, 2200});
        Chart(w).Redraw();
        QVERIFY(axis().second > 85);
    }

    // Before any reading the chart says so; the first one takes the words away.
    void emptyStateSaysNoReadingYet()
    {
        TestWindow w("4,9600\r\n", TwoOfFour);
        w->cmdTrend->click();
        ui::TrendChartWindow* view = Chart(w).view();
        QVERIFY(view->lblTrendEmpty->isVisible());
        QCOMPARE(view->lblTrendEmpty->text(), QString("尚无读数"));
        QVERIFY(!view->styleKey->isVisible());
        Chart(w).Toggle({1, 1});
        QVERIFY(view->lblTrendEmpty->isVisible());
        Decode(w, 1, {2000});
        Chart(w).Redraw();
        QVERIFY(!view->lblTrendEmpty->isVisible());
    }

    // At the window's first size every legend entry is whole: ten channels, or sixteen sensors with
    // their figures and faults.
    void theLegendFitsTheWindow()
    {
        TestWindow w("4,9600\r\n", "1,10,160,1\r\n");
        QDateTime now = QDateTime::currentDateTime();
        Chart(w).setClock([&now] { return now = now.addSecs(1); });
        std::vector<std::uint16_t> values(160, 2150);
        for (int cycle = 0; cycle < 4; ++cycle) {
            values[6] = cycle < 3 ? 0xBAD2 : 8500; // the longest entry: figures, faults and a suspect value
            for (int g = 1; g <= 10; ++g)
                emit w.handlers().measurement.groupDecoded(1, g, values);
        }
        w->cmdTrend->click();
        ui::TrendChartWindow* view = Chart(w).view();
        QTest::qWait(50);
        Chart(w).Redraw();
        QCoreApplication::processEvents();
        auto [cut, whole] = LegendFit(view);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
        QCOMPARE(whole, 10);

        for (int s = 0; s < 16; ++s)
            Chart(w).Toggle({1 + s % 10, s < 10 ? 7 : 144 + s});
        QCoreApplication::processEvents();
        std::tie(cut, whole) = LegendFit(view);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
        QCOMPARE(whole, 16);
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
