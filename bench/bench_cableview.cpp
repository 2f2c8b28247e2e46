// The cable view at 10 channels x 160 sensors after a read of the simulated module: painting the map
// (goal: under 4 ms of processor time) and making the report as PDF (goal: under 1 s, under 1 MB).
// With --picture FILE it saves the window showing the cable view (docs/cableview.png).
// Run: build/bench/bench_cableview [--picture FILE]

#include "BenchSupport.h"
#include "handlers/CableView.h"
#include "paint/ReportDocument.h"
#include "sim/SimulatedTransport.h"
#include "ui/CableViewPage.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "window/ToolWindow.h"
#include "window/WindowHandlers.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QPainter>
#include <QWindow>
#include <ctime>

namespace {

double cpuMs()
{
    return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

} // namespace

int main(int argc, char* argv[])
{
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype pictureAt = arguments.indexOf(QStringLiteral("--picture"));
    const QString picture = pictureAt > 0 ? arguments.value(pictureAt + 1) : QString();

    QTemporaryDir dir;
    writeFile(dir.filePath("ModSet.set"), "1,10,160,1\r\n");
    writeFile(dir.filePath("comm.set"), "4,19200\r\n");
    ui::QtDialogs dialogs;
    window::ToolWindow tool(new sim::SimulatedTransport, dialogs, dir.path());
    tool.Load();
    ui::MainWindow& window = tool.view();
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    window.SSTab1->setCurrentIndex(0);
    window.cmdOnceDo1->click(); // returns once every channel has been read
    window.SSTab1->setCurrentWidget(window.cableView->parentWidget());
    handlers::CableView& cableView = tool.handlers().cableView;
    cableView.Refresh();
    QCoreApplication::processEvents();

    ui::CableMapView* map = window.cableView->picCableMap;
    std::vector<double> paint;
    for (int i = 0; i < 50; ++i) {
        const double start = cpuMs();
        map->repaint();
        paint.push_back(cpuMs() - start);
    }
    std::printf("painting the map, 10 x 160 (%d x %d pixels): %.2f ms processor time (median of 50; goal: under 4 ms)\n",
                map->width(), map->height(), median(paint));

    // The worst case: every sensor with a value of its own, no two cells filled together.
    {
        report::CableMap full(1, 10, 160);
        for (int c = 1; c <= 10; ++c) {
            std::vector<std::uint16_t> raw(160);
            for (int p = 0; p < 160; ++p)
                raw[std::size_t(p)] = std::uint16_t(1500 + 7 * p + 60 * c);
            full.setValues(c, raw);
        }
        const report::Scale scale = report::ChooseScale(full, report::ComputeStatistics(full), {});
        QImage image(map->size() * map->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(map->devicePixelRatio());
        const paint::MapGeometry geometry = map->geometryNow();
        std::vector<double> times;
        for (int i = 0; i < 50; ++i) {
            QPainter painter(&image);
            const double start = cpuMs();
            paint::PaintBackground(painter, QRectF(image.rect()));
            paint::PaintMap(painter, geometry, full, scale);
            times.push_back(cpuMs() - start);
        }
        std::printf("painting a map of 1,600 different values: %.2f ms processor time (median of 50; goal: under 4 ms)\n",
                    median(times));
    }

    std::vector<double> pdfWall, pdfCpu;
    QByteArray pdf;
    const report::ReportContent content = cableView.reportContent();
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        const double start = cpuMs();
        pdf = paint::ReportPdf({cableView.map(), cableView.statistics(), cableView.scale(), content});
        pdfCpu.push_back(cpuMs() - start);
        pdfWall.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("the report as PDF, 10 x 160: %.0f ms (processor %.0f ms, median of 5; goal: under 1 s), %lld bytes (goal: under 1 MB)\n",
                median(pdfWall), median(pdfCpu), static_cast<long long>(pdf.size()));

    if (!picture.isEmpty()) {
        window.repaint();
        if (!window.grab().save(picture)) {
            std::fprintf(stderr, "bench_cableview: cannot save %s\n", qPrintable(picture));
            return 1;
        }
        std::printf("saved %s\n", qPrintable(picture));
    }
    return 0;
}
