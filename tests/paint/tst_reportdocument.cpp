// The report of a full module (10 x 160) as a grain-store manager files it: every text whole in its
// box in both languages, every page with its header and number, no table ending on a page of a few
// rows; and the map's alarm marks leave the cells' fill to be seen.

#include "core/Language.h"
#include "paint/MapPainter.h"
#include "paint/ReportDocument.h"
#include "report/LogCycle.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray Line(const QString& time, int channel, int position, int hundredths)
{
    const auto raw = std::uint16_t(qint16(hundredths));
    const QString text = hundredths == -17710 ? QStringLiteral("未接线")
                         : hundredths == -19310 ? QStringLiteral("未识别")
                                                : report::DegreesText(hundredths);
    const QString value = hundredths <= -17710 ? QString() : text;
    return QStringLiteral("\"%1\",1,%2,%3,%4,\"%5\",%6\r\n").arg(time).arg(channel).arg(position).arg(raw).arg(text, value).toUtf8();
}

// One cycle of a module of `positions` sensors a cable: cable 7 has one sensor, cable 3 reads the
// power-on value at 40, cable 9 has two unrecognised sensors, cable 5 a hot spot, cable 1 cold ones.
report::CableMap Module(int positions)
{
    QByteArray log = "\"time\",\"address\",\"channel\",\"position\",\"raw\",\"text\",\"value\"\r\n";
    for (int c = 1; c <= 10; ++c) {
        const QString time = QStringLiteral("2026-12-18T03:23:%1.590Z").arg(10 + c);
        for (int p = 1; p <= positions; ++p) {
            int v = 1800 + (p * 5) % 300 + c * 20 + (p * 7 + c * 3) % 40 - 20;
            if (c == 7 && p > 1)
                v = -17710;
            else if (c == 9 && (p == 12 || p == 13))
                v = -19310;
            else if (c == 3 && p == 40)
                v = 8500;
            else if (c == 5 && p == 88)
                v = 3620;
            log += Line(time, c, p, v);
        }
    }
    QBuffer buffer(&log);
    buffer.open(QIODevice::ReadOnly);
    alarms::Limits limits;
    limits.sections[{}].high = 30;
    limits.sections[{}].highCritical = 35;
    limits.sections[{}].low = 18.2;
    return *report::ReadLogCycle(buffer, {}, limits).map;
}

struct Report {
    report::CableMap map;
    report::Statistics statistics;
    report::Scale scale;
    report::ReportContent content;
    paint::ReportInput input() const { return {map, statistics, scale, content}; }
};

std::unique_ptr<Report> MakeReport(int positions)
{
    auto r = std::make_unique<Report>();
    r->map = Module(positions);
    r->statistics = report::ComputeStatistics(r->map);
    r->scale = report::ChooseScale(r->map, r->statistics, {});
    r->content = report::MakeReport(r->map, r->statistics, report::DefaultHotSpotMargin, QStringLiteral("Grain store 2"));
    return r;
}

std::unique_ptr<QTranslator> Language(const QString& language)
{
    auto translator = language == QLatin1String("en") ? core::LoadTranslator(core::UiLanguage::English) : nullptr;
    if (translator)
        QCoreApplication::installTranslator(translator.get());
    return translator;
}

QString PdfPageText(const QString& path, int page)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                  QString::number(page), QStringLiteral("-layout"), path, QStringLiteral("-")});
    pdftotext.waitForFinished(30000);
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

} // namespace

class TestReportDocument : public QObject {
    Q_OBJECT
private slots:
    void everyTextIsWholeOnEveryPage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("headers"); // of the value table, as they must stand whole
        QTest::addColumn<QString>("pageOne");
        QTest::newRow("en") << "en" << QStringList{"Position", "Layer", "avg"} << "page 1 of %1";
        QTest::newRow("zh") << "zh" << QStringList{"位置", "层平均", "层最高"} << "第 1 页，共 %1 页";
    }
    void everyTextIsWholeOnEveryPage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, headers);
        QFETCH(QString, pageOne);
        const auto translator = Language(language);
        const auto r = MakeReport(160);
        const std::vector<paint::ReportPage> pages = paint::LayOutReport(r->input());
        QVERIFY(pages.size() >= 3);
        QSet<QString> texts;
        for (std::size_t k = 0; k < pages.size(); ++k)
            for (const paint::PlacedText& t : pages[k].texts) {
                const double needed = QFontMetricsF(t.font).horizontalAdvance(t.text);
                QVERIFY2(needed <= t.box.width() + 0.01, qPrintable(QStringLiteral("page %1: \"%2\" needs %3 pt, has %4")
                                                                        .arg(k + 1).arg(t.text).arg(needed).arg(t.box.width())));
                texts.insert(t.text);
            }
        for (const QString& header : headers)
            QVERIFY2(texts.contains(header), qPrintable(header));

        // Drawn and read back: each page has the header (station, module, time) and its number.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        QString error;
        QVERIFY2(paint::WriteReport(pdf, r->input(), &error), qPrintable(error));
        const QString total = QString::number(pages.size());
        for (int k = 1; k <= int(pages.size()); ++k) {
            const QString text = PdfPageText(pdf, k).simplified();
            QVERIFY2(text.startsWith(r->content.heading), qPrintable(text.left(120)));
            QVERIFY(r->content.heading.startsWith(QStringLiteral("Grain store 2")));
            const QString number = QString(pageOne).replace(QLatin1String(" 1 "), QStringLiteral(" %1 ").arg(k)).arg(total);
            QVERIFY2(text.endsWith(number), qPrintable(number));
        }
        QVERIFY(PdfPageText(pdf, int(pages.size()) + 1).isEmpty());
    }

    // Over many module sizes, the value table never ends on a page of a few rows, nor starts on one.
    void noPageHoldsAShortPartOfTheValueTable()
    {
        for (int positions = 60; positions <= 160; ++positions) {
            const auto r = MakeReport(positions);
            const std::vector<paint::ReportPage> pages = paint::LayOutReport(r->input());
            // The value table's rows: below its title, the texts of the next position in its first column.
            const QString title = r->content.tables.back().title;
            std::vector<int> perPage;
            int next = 1;
            for (const paint::ReportPage& page : pages) {
                int rows = 0;
                std::optional<double> left;
                for (const paint::PlacedText& t : page.texts) {
                    if (t.text.startsWith(title))
                        left = t.box.left();
                    if (left && t.box.left() >= *left && t.box.left() < *left + 5 && t.text == QString::number(next)) {
                        ++next;
                        ++rows;
                    }
                }
                if (rows)
                    perPage.push_back(rows);
            }
            const QString where = QStringLiteral("%1 positions: rows by page %2").arg(positions)
                .arg(QString::fromStdString([&] { std::string s; for (int n : perPage) s += std::to_string(n) + ' '; return s; }()));
            QVERIFY2(next == positions + 1, qPrintable(where));
            const int full = *std::max_element(perPage.begin(), perPage.end());
            for (int rows : perPage)
                QVERIFY2(rows >= 8, qPrintable(where));
            if (perPage.size() > 1)
                QVERIFY2(perPage.back() >= full / 4, qPrintable(where));
        }
    }

    // A critical cell a few pixels high, a warning and a fault in alarm: each marked, each fill still there.
    void alarmMarksLeaveTheFillToBeSeen()
    {
        report::CableMap map(1, 3, 160);
        for (int c = 1; c <= 3; ++c)
            map.setValues(c, std::vector<std::uint16_t>(160, 2000));
        map.setValue(1, 80, 3620);
        map.cell(1, 80)->state = alarms::State::High;
        map.cell(1, 80)->severity = alarms::Severity::Critical;
        map.cell(2, 80)->state = alarms::State::Low;
        map.cell(2, 80)->severity = alarms::Severity::Warning;
        map.setValue(3, 80, 0xBAD2);
        map.cell(3, 80)->state = alarms::State::Fault;
        map.cell(3, 80)->severity = alarms::Severity::Warning;
        const report::Scale scale{2000, 3620};
        // As the PNG report draws it: A4 in points at 1.5 pixels a point.
        QImage image(900, 1300, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.scale(1.5, 1.5);
        paint::PaintBackground(painter, QRectF(0, 0, 600, 860));
        QFont font;
        font.setPixelSize(7);
        const paint::MapGeometry g(QRectF(36, 100, 270, 500), 3, 160, font, {24, 12});
        paint::PaintMap(painter, g, map, scale);
        painter.end();
        const auto pixel = [&](QPointF at) { return image.pixelColor((at * 1.5).toPoint()); };
        const QRectF hot = g.cellRect(1, 80);
        QVERIFY(hot.height() < 4);
        QCOMPARE(pixel(hot.center()), paint::ScaleColour(1.0));
        QCOMPARE(pixel(QPointF(hot.left() + 0.5, hot.center().y())), QColor(0, 0, 0)); // dark on the light fill
        const QRectF cold = g.cellRect(2, 80);
        QCOMPARE(pixel(cold.center()), paint::ScaleColour(0.0));
        QCOMPARE(pixel(QPointF(cold.left() + 0.5, cold.center().y())), QColor(255, 255, 255)); // light on the dark fill
        const QRectF fault = g.cellRect(3, 80);
        QCOMPARE(pixel(QPointF(fault.left() + 0.5, fault.center().y())), QColor(0, 0, 0));
        // A critical mark is thicker than a warning's.
        QCOMPARE(pixel(QPointF(hot.left() + 1.5, hot.center().y())), QColor(0, 0, 0));
        QCOMPARE(pixel(QPointF(cold.left() + 1.5, cold.center().y())), paint::ScaleColour(0.0));
    }
};

QTEST_MAIN(TestReportDocument)
#include "tst_reportdocument.moc"
