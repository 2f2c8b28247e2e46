// The cable view tab after a read of ten channels of 160 sensors from the simulated module: it fits,
// it names its cells, a click charts the sensor, and its report holds every value and matches the
// companion's report of the same cycle from the log.

#include "handlers/CableView.h"
#include "report/ReportTables.h"
#include "sim/SimulatedTransport.h"
#include "support/SimProcess.h"
#include "support/TestWindow.h"
#include "ui/CableViewPage.h"
#include "ui/TrendChartWindow.h"

#include <QAccessible>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QtTest>

namespace {

const QDateTime ReadTime = QDateTime::fromString(QStringLiteral("2025-03-01T10:00:00.000+01:00"), Qt::ISODateWithMs);

QString PdfText(const QString& path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

} // namespace

class TestCableView : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestWindow> w;
    handlers::CableView* view() { return &w->handlers().cableView; }
    ui::CableViewPage* page() { return (*w)->cableView; }

    // The cell's centre in the map's pixels.
    QPoint centre(int channel, int position) { return page()->picCableMap->geometryNow().cellRect(channel, position).center().toPoint(); }

private slots:
    void initTestCase()
    {
        w = std::make_unique<TestWindow>(new sim::SimulatedTransport, "4,19200\r\n", "1,10,160,1\r\n");
        const auto clock = [] { return ReadTime; };
        w->handlers().readingLogging.setClock(clock);
        w->handlers().alarms.setClock(clock);
        view()->setClock(clock);
        w->dialogs.fileAnswers << w->path(QStringLiteral("log.csv"));
        (*w)->cmdLog->click();
        (*w)->cmdOnceDo1->click(); // returns once every channel has been read
        (*w)->cmdLog->click();
        (*w)->show();
        (*w)->SSTab1->setCurrentWidget(page()->parentWidget());
        view()->Refresh();
        QVERIFY(QTest::qWaitForWindowExposed(&**w));
    }

    void tenByHundredSixtyFitsWithoutScrolling()
    {
        const report::CableMap& map = view()->map();
        QCOMPARE(map.channels(), 10);
        QCOMPARE(map.positions(), 160);
        for (int c = 1; c <= 10; ++c)
            QVERIFY(map.channelRead(c));
        ui::CableMapView* picture = page()->picCableMap;
        const paint::MapGeometry geometry = picture->geometryNow();
        QVERIFY(QRectF(picture->rect()).contains(geometry.bounds()));
        QVERIFY(geometry.cellRect(1, 1).height() >= 3);
        // Above the status panel, which covers the bottom of the tabs, at the window's own size.
        const QWidget* status = (*w)->txtState->parentWidget();
        QVERIFY(picture->mapTo(&**w, picture->rect().bottomLeft()).y() < status->y());
        QVERIFY(picture->isVisible());
        for (const QScrollBar* bar : picture->findChildren<QScrollBar*>())
            QVERIFY(!bar->isVisible());
        // Cells of one value look alike, others apart: the grid's texts are what the map holds.
        QCOMPARE(report::CellText(*map.cell(2, 7)), (*w)->grid.box(2, 6)->text());
        QCOMPARE(report::CellText(*map.cell(10, 160)), (*w)->grid.box(10, 159)->text());
    }

    void cellsAreNamedForScreenReaders()
    {
        QAccessibleInterface* map = QAccessible::queryAccessibleInterface(page()->picCableMap);
        QVERIFY(map);
        QCOMPARE(map->childCount(), 1600);
        QAccessibleInterface* cell = map->child((3 - 1) * 160 + 5 - 1);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("通道3 5#, ") + (*w)->grid.box(3, 4)->text());
        QCOMPARE(map->indexOfChild(cell), 2 * 160 + 4);
        QCOMPARE(cell->role(), QAccessible::Cell);
        // Channel 3, position 12 is not wired in the simulated module: a fault, and said so.
        QCOMPARE(map->child(2 * 160 + 11)->text(QAccessible::Name), QStringLiteral("通道3 12#, 未接线, 传感器故障"));
        const QRect onScreen = cell->rect();
        QCOMPARE(map->childAt(onScreen.center().x(), onScreen.center().y()), cell);
    }

    // A cell a screen reader was handed is at the same index after the map grows as any cell asked for anew.
    void cellsKeepTheirPlacesWhenTheMapGrows()
    {
        report::CableMap grown(1, 2, 40);
        ui::CableMapView picture;
        picture.showMap(&grown, {0, 4000});
        QAccessibleInterface* map = QAccessible::queryAccessibleInterface(&picture);
        QCOMPARE(map->child(40)->text(QAccessible::Name), report::PlaceText(2, 1));
        grown.extend(2, 160);
        QCOMPARE(map->childCount(), 320);
        QCOMPARE(map->child(40)->text(QAccessible::Name), report::PlaceText(1, 41));
        QCOMPARE(map->indexOfChild(map->child(160)), 160);
    }

    void aClickChartsTheSensor()
    {
        QTest::mouseClick(page()->picCableMap, Qt::LeftButton, {}, centre(4, 20));
        handlers::TrendChart& trend = w->handlers().trendChart;
        QVERIFY(trend.view() && trend.view()->isVisible());
        QVERIFY(trend.store().contains({4, 20}));
        // A second click keeps it charted: the map only ever adds.
        QTest::mouseClick(page()->picCableMap, Qt::LeftButton, {}, centre(4, 20));
        QVERIFY(trend.store().contains({4, 20}));
        trend.Toggle({4, 20});
        trend.view()->close();
    }

    // A sensor that was not wired reads 85.00, the 1-Wire power-on value: judged suspect, it is counted
    // and shown as such, and neither stretches the automatic scale nor is a hot spot.
    void aPowerOnValueDoesNotTakeTheScale()
    {
        const report::CableMap& map = view()->map();
        QCOMPARE(map.cell(1, 41)->kind, report::CellKind::Fault);
        std::vector<std::uint16_t> raw;
        for (int p = 1; p <= 160; ++p)
            raw.push_back(map.cell(1, p)->raw);
        raw[40] = 8500;
        emit w->handlers().measurement.groupDecoded(1, 1, raw);
        view()->Refresh();
        QCOMPARE(map.cell(1, 41)->state, alarms::State::Suspect);
        const report::Statistics& s = view()->statistics();
        QCOMPARE(s.module.suspect, 1);
        QCOMPARE(s.cables[0].suspect, 1);
        QVERIFY(s.module.maximum < 8500);
        QCOMPARE(view()->scale().high, s.module.maximum);
        for (const report::HotSpot& spot : s.hotSpots)
            QVERIFY(spot.channel != 1 || spot.position != 41);
        QCOMPARE(page()->tblCableStats->item(0, 4)->text(), QStringLiteral("1"));
    }

    // A single-channel read replaces its column only; a read that got no answer leaves it silent.
    void eachReadUpdatesItsChannel()
    {
        const QString before = report::CellText(*view()->map().cell(5, 1));
        emit w->handlers().measurement.groupDecoded(1, 2, {1234, 0xBAD2});
        emit w->handlers().measurement.groupUnanswered(1, 9, 160);
        view()->Refresh();
        const report::CableMap& map = view()->map();
        QCOMPARE(report::CellText(*map.cell(2, 1)), QStringLiteral("12.34"));
        QCOMPARE(report::CellText(*map.cell(2, 2)), QStringLiteral("未接线"));
        QCOMPARE(map.cell(9, 1)->kind, report::CellKind::Silent);
        QCOMPARE(report::CellText(*map.cell(5, 1)), before);
        QCOMPARE(view()->statistics().cables[8].silent, 160);
        QCOMPARE(view()->statistics().cables[8].values, 0);
        // The full read again, for the reports below.
        (*w)->cmdOnceDo1->click();
        view()->Refresh();
    }

    void thePdfHoldsTheStatisticsAndEveryValue()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        const QString pdf = w->path(QStringLiteral("report.pdf"));
        w->dialogs.fileAnswers << pdf;
        page()->cmdCableReport->click();
        QVERIFY2(w->dialogs.messages.isEmpty(), qPrintable(w->dialogs.texts().join('\n')));
        const QString text = PdfText(pdf);
        QVERIFY(!text.isEmpty());

        const report::Statistics& s = view()->statistics();
        const report::CableMap& map = view()->map();
        QVERIFY(text.contains(QStringLiteral("模块地址：1")));
        // Local time to the second, the zone named once.
        QVERIFY(text.contains(QStringLiteral("时间：%1（本地时间，%2").arg(report::LocalTimeText(ReadTime), report::ZoneText(ReadTime))));
        const auto figures = [](const report::Summary& summary) {
            return QStringList{report::DegreesText(summary.minimum), report::DegreesText(summary.mean()),
                               report::DegreesText(summary.maximum), QString::number(summary.faults),
                               QString::number(summary.suspect), QString::number(summary.silent)}.join(QLatin1Char(' '));
        };
        const QString flat = text.simplified();
        QVERIFY2(flat.contains(figures(s.module)), qPrintable(figures(s.module)));
        for (int c = 1; c <= 10; ++c)
            QVERIFY2(flat.contains(QStringLiteral("通道%1 ").arg(c) + figures(s.cables[std::size_t(c - 1)])), qPrintable(QString::number(c)));

        // The value table, below its title: a line per layer, its position first, each cable's value, the
        // layer's mean and maximum.
        QMap<int, QStringList> rows;
        const QString valuesTitle = view()->reportContent().tables.back().title;
        bool inValues = false;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            inValues = inValues || line.contains(valuesTitle);
            const QStringList tokens = line.simplified().split(QLatin1Char(' '));
            bool isNumber = false;
            const int position = tokens.value(0).toInt(&isNumber);
            if (inValues && isNumber && tokens.size() >= 11 && !rows.contains(position))
                rows.insert(position, tokens.mid(1));
        }
        for (int p = 1; p <= 160; ++p) {
            QStringList expected;
            for (int c = 1; c <= 10; ++c)
                expected << report::CellText(*map.cell(c, p));
            const report::Summary& layer = s.layers[std::size_t(p - 1)];
            if (layer.values)
                expected << report::DegreesText(layer.mean()) << report::DegreesText(layer.maximum);
            QCOMPARE(rows.value(p), expected);
        }
    }

    void pngAndAnUnwritablePath()
    {
        const QString png = w->path(QStringLiteral("report.png"));
        w->dialogs.fileAnswers << png;
        page()->cmdCableReport->click();
        const QImage image(png);
        QVERIFY(!image.isNull());
        QVERIFY(image.height() > 2 * image.width()); // the pages one below the other

        w->dialogs.fileAnswers << QStringLiteral("/nonexistent-folder/report.pdf");
        page()->cmdCableReport->click();
        QCOMPARE(w->dialogs.messages.size(), 1);
        QCOMPARE(w->dialogs.messages[0].title, ui::AppTitle());
        QVERIFY(w->dialogs.messages[0].text.contains(QStringLiteral("报告无法保存")));
        w->dialogs.messages.clear();
    }

    // The companion's report from the window's log of the same cycle says the same, figure by figure.
    void theCompanionsReportFromTheLogMatches()
    {
        const QString companion = qEnvironmentVariableIsEmpty("QXTOOL_SIM") ? QString() : CliProgram();
        if (!QFileInfo(companion).isExecutable())
            QSKIP("qxcli is not built beside qxsim");
        // The log holds the first read; the window's map shows the second, of the same values and time.
        page()->txtReportStation->setText(QStringLiteral("Hall 2"));
        for (const QString suffix : {QStringLiteral("csv"), QStringLiteral("pdf")}) {
            const QString windows = w->path(QStringLiteral("window.") + suffix);
            w->dialogs.fileAnswers << windows;
            page()->cmdCableReport->click();
            const QString companions = w->path(QStringLiteral("companion.") + suffix);
            QProcess qxcli;
            qxcli.start(companion, {QStringLiteral("report"), QStringLiteral("--log"), w->path(QStringLiteral("log.csv")),
                                    QStringLiteral("--station"), QStringLiteral("Hall 2"), QStringLiteral("--lang"),
                                    QStringLiteral("zh"), QStringLiteral("-o"), companions});
            QVERIFY(qxcli.waitForFinished(30000));
            QVERIFY2(qxcli.exitCode() == 0, qxcli.readAllStandardError().constData());
            if (suffix == QLatin1String("csv")) {
                QCOMPARE(QString::fromUtf8(w->readFile(QStringLiteral("companion.csv"))),
                         QString::fromUtf8(w->readFile(QStringLiteral("window.csv"))));
            } else if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
                QCOMPARE(PdfText(companions), PdfText(windows));
            }
        }

        // A log with damaged lines is reported with their count; an output that cannot be written ends with 3.
        QByteArray damaged = w->readFile(QStringLiteral("log.csv"));
        damaged.insert(damaged.indexOf('\n') + 1, "nonsense\r\n\"2025-03-01T10:00:00.000+01:00\",1,1,1,2050,\"99.99\",99.99\r\n");
        w->writeFile(QStringLiteral("damaged.csv"), damaged);
        const auto runCompanion = [&](const QString& output) {
            QProcess qxcli;
            qxcli.start(companion, {QStringLiteral("report"), QStringLiteral("--log"), w->path(QStringLiteral("damaged.csv")),
                                    QStringLiteral("--lang"), QStringLiteral("zh"), QStringLiteral("-o"), output});
            qxcli.waitForFinished(30000);
            return std::pair{qxcli.exitCode(), QString::fromUtf8(qxcli.readAllStandardError())};
        };
        const auto [written, said] = runCompanion(w->path(QStringLiteral("damaged.csv.csv")));
        QCOMPARE(written, 0);
        QVERIFY2(said.contains(QStringLiteral("2 damaged lines")), qPrintable(said));
        QVERIFY(w->readFile(QStringLiteral("damaged.csv.csv")).contains("记录中损坏的行（已跳过）：2"));
        const auto [status, message] = runCompanion(QStringLiteral("/nonexistent-folder/report.pdf"));
        QCOMPARE(status, 3);
        QVERIFY2(message.startsWith(QStringLiteral("qxcli: cannot write /nonexistent-folder/report.pdf: ")), qPrintable(message));
    }
};

QTEST_MAIN(TestCableView)
#include "tst_cableview.moc"
