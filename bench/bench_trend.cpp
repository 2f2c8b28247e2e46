// The trend chart and the reading log over a simulated day of a 10 x 160 module read once a second,
// fed at full speed on a simulated clock:
//  1. the day: 86,400 cycles of ten 160-value groups into the chart (16 sensors charted) and, for the
//     first hours asked for, into the log; processor time per cycle for each;
//  2. the memory the day's history takes: every sensor's, kept compact (1,600 x 86,400 = 138 million
//     readings; goal under 100 MB), and the whole chart's with it (the 16 charted sensors and the
//     channels' figures); a sensor chosen at the end of the day, its day read back from the compact
//     history; the redraw of the whole day: decimation, handing the points to the chart, rendering
//     (goal under 20 ms);
//  3. a full cycle at the end of the day, as the window runs it: ten answers decoded into the grid and
//     painted, logged, charted, and the chart redrawn; its processor time as a share of one core at
//     one cycle a second (goal under 5 %).
// Processor time is the whole process's (std::clock: CPU time on POSIX systems).
// Run: build/bench/bench_trend [logged hours]   (default 1: a whole day of log is about 9 GB)

#include "BenchSupport.h"
#include "handlers/Measurement.h"
#include "handlers/ReadingLogging.h"
#include "handlers/TrendChart.h"
#include "support/TestWindow.h"
#include "ui/TrendChartWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QPushButton>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr int Groups = 10;
constexpr int Sensors = 160;
constexpr int DaySeconds = 24 * 60 * 60;
constexpr int EndCycles = 60;

double cpuMs()
{
    return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

// The raw values of one group at second `t`: slow waves around 20 degrees, sensor 7 not wired every
// tenth minute, as a loose plug would be.
std::vector<std::uint16_t> GroupValues(int group, int t)
{
    std::vector<std::uint16_t> raw(Sensors);
    for (int k = 0; k < Sensors; ++k) {
        const double degrees = 20.0 + 5.0 * std::sin((t + 37 * k + 500 * group) / 3600.0) + 0.01 * ((t * 7 + k) % 13);
        raw[std::size_t(k)] = std::uint16_t(std::int16_t(std::lround(degrees * 100)));
    }
    if ((t / 60) % 10 == 0)
        raw[6] = 0xBAD2;
    return raw;
}

// The module's answer carrying those values, as it arrives on the line.
serial::Bytes Answer(const std::vector<std::uint16_t>& raw)
{
    QByteArray frame("\x01\x03", 2);
    frame.append(char((2 * raw.size()) & 0xFF));
    for (std::uint16_t value : raw) {
        frame.append(char(value >> 8));
        frame.append(char(value & 0xFF));
    }
    frame = WithChecksum(frame);
    return serial::Bytes(frame.begin(), frame.end());
}

} // namespace

int main(int argc, char* argv[])
{
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    const int loggedHours = argc > 1 ? std::max(0, std::min(24, QByteArray(argv[1]).toInt())) : 1;

    TestWindow w("4,19200\r\n", "1,10,160,1\r\n");
    w->show();
    handlers::Measurement& measurement = w.handlers().measurement;
    handlers::TrendChart& chart = w.handlers().trendChart;
    handlers::ReadingLogging& logging = w.handlers().readingLogging;
    const QDateTime dayStart(QDate(2026, 1, 15), QTime(0, 0));
    QDateTime now = dayStart;
    chart.setClock([&] { return now; });
    logging.setClock([&] { return now; });

    const long startKb = ResidentKib();
    chart.Open();
    for (int s = 0; s < 16; ++s)
        chart.Toggle({1 + s % Groups, 1 + (s * 11) % Sensors});
    QCoreApplication::processEvents();
    const long openKb = ResidentKib();

    const QString logPath = w.path("day.csv");
    w.dialogs.fileAnswers = {logPath};
    w->chkLogDaily->setChecked(false);
    if (loggedHours > 0)
        w->cmdLog->click();

    // 1. The day, fed as the measurement hands decoded groups on.
    double chartMs = 0, logMs = 0;
    for (int t = 0; t < DaySeconds; ++t) {
        now = dayStart.addSecs(t);
        if (t == loggedHours * 3600 && w->cmdLog->isChecked())
            w->cmdLog->click();
        const double before = cpuMs();
        for (int g = 1; g <= Groups; ++g)
            emit measurement.groupDecoded(1, g, GroupValues(g, t));
        (t < loggedHours * 3600 ? logMs : chartMs) += cpuMs() - before;
    }
    const int loggedCycles = loggedHours * 3600;
    const double chartOnlyMs = chartMs / (DaySeconds - loggedCycles);
    std::printf("a day of 10 x 160 every second, 16 sensors charted:\n");
    std::printf("  charting: %.3f ms processor time per cycle\n", chartOnlyMs);
    if (loggedCycles > 0)
        std::printf("  logging:  %.3f ms per cycle over %d h (%.0f MB of log, %.1f GB a day)\n",
                    logMs / loggedCycles - chartOnlyMs, loggedHours, double(QFileInfo(logPath).size()) / 1e6,
                    double(QFileInfo(logPath).size()) * 24 / loggedHours / 1e9);

    // 2. Memory and the redraw of the whole day.
    QCoreApplication::processEvents();
    std::size_t points = 0;
    for (const measure::TrendSeries& series : chart.store().series())
        points += series.samples.size();
    const long dayKb = ResidentKib();
    const measure::TrendArchive& archive = chart.store().archive();
    std::printf("  every sensor's history: %zu readings in %.1f MB, %.2f bytes a reading (goal under 100 MB)\n",
                archive.readings(), double(archive.bytes()) / 1e6, double(archive.bytes()) / double(archive.readings()));
    if (dayKb >= 0)
        std::printf("  the whole chart: %.1f MB more than with the chart just opened (%zu readings of the charted sensors"
                    " and the channels' figures beside every sensor's); opening it took %.1f MB\n",
                    double(dayKb - openKb) / 1024, points, double(openKb - startKb) / 1024);
    std::vector<double> choices;
    const measure::SensorKey charted = chart.store().series().front().sensor;
    chart.Toggle(charted); // room for one more
    for (int s = 0; s < 5; ++s) {
        const measure::SensorKey sensor{1 + s, 100 + s};
        const double start = cpuMs();
        chart.Toggle(sensor); // read back from the compact history, and the chart redrawn
        choices.push_back(cpuMs() - start);
        chart.Toggle(sensor);
    }
    chart.Toggle(charted);
    std::printf("  a sensor chosen at the end of the day, its %d readings with it: %.1f ms, median of %zu"
                " (with the redraw of 16 lines)\n",
                DaySeconds, median(choices), choices.size());
    std::vector<double> decimations, redraws, renders;
    const auto [dayFrom, dayTo] = chart.store().timeRange();
    for (int run = 0; run < 21; ++run) {
        double start = cpuMs();
        for (const measure::TrendSeries& series : chart.store().series())
            measure::Decimate(series.samples, dayFrom, dayTo, chart.view()->plotWidth() / 4);
        decimations.push_back(cpuMs() - start);
        start = cpuMs();
        chart.Redraw();
        redraws.push_back(cpuMs() - start);
        chart.view()->chartView->grab();
        renders.push_back(cpuMs() - start);
    }
    std::printf("  redraw of the whole day in processor time, median of %zu: %.2f ms to decimate and hand over (decimation alone"
                " %.2f ms), %.2f ms with rendering (goal under 20 ms)\n",
                redraws.size(), median(redraws), median(decimations), median(renders));

    // 3. Full cycles at the end of the day, as the window runs them.
    if (w->cmdLog->isChecked() != (loggedHours > 0))
        w->cmdLog->click();
    std::vector<serial::Bytes> answers;
    double cycleMs = 0;
    for (int c = 0; c < EndCycles; ++c) {
        now = dayStart.addSecs(DaySeconds + c);
        answers.clear();
        for (int g = 1; g <= Groups; ++g)
            answers.push_back(Answer(GroupValues(g, DaySeconds + c)));
        const double before = cpuMs();
        for (int g = 1; g <= Groups; ++g)
            measurement.DoData(answers[std::size_t(g - 1)], g, Sensors);
        QCoreApplication::sendPostedEvents();
        chart.Redraw();
        w->repaint();
        chart.view()->chartView->repaint();
        cycleMs += cpuMs() - before;
    }
    std::printf("a full cycle at the end of the day (decode and paint ten groups, %s, chart and redraw): "
                "%.2f ms = %.2f %% of one core at one cycle a second (goal under 5 %%)\n",
                loggedHours > 0 ? "log" : "no log", cycleMs / EndCycles, cycleMs / EndCycles / 10);
    return 0;
}
