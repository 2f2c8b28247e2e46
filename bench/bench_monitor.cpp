// The bus monitor's cost:
//  1. recording alone: the request and answer chunks of 10 x 160 all-channel cycles through the recorder
//     into the ring, processor time per frame (goal: under 0.05 ms);
//  2. the window on the simulated module at 19200 bit/s, ten channels of 160 sensors read in a cycle at 1 s:
//     processor time per read with the monitor closed and open (following the bus), and the open monitor's
//     own work, its refreshes and its window's events, per frame and as a share of the read's time on
//     the wire (with the window's decoding and painting, within the decode-and-paint budget of 1 %), and the
//     same with a 160-value answer selected in the detail pane;
//  3. memory of 1,000,000 recorded frames of that cycle (goal: under 200 MB);
//  4. a flood of random bytes at 19200 bit/s into the window with the monitor open: the longest the event
//     loop was kept from running (responsiveness) and the resident memory as it goes (bounded).
// Processor time is the whole process's (std::clock), the in-process simulated module included.
// Run: build/bench/bench_monitor [cycles per case, default 5] [flood seconds, default 60]

#include "BenchSupport.h"
#include "handlers/TrafficMonitor.h"
#include "monitor/FrameRing.h"
#include "monitor/TrafficRecorder.h"
#include "sim/SimulatedTransport.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/TrafficMonitorWindow.h"
#include "window/ToolWindow.h"
#include "window/WindowHandlers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {

double CpuMs()
{
    return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

// Counts the processor time of what the event loop hands to the open monitor: its refresh timer (a
// child of the handler) and every event of its window, paints included. Nested deliveries count once.
class MonitorTimingApplication : public QApplication {
public:
    using QApplication::QApplication;

    const QObject* monitor = nullptr;
    const QWidget* monitorWindow = nullptr;
    double monitorMs = 0;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_inside || !isMonitors(receiver))
            return QApplication::notify(receiver, event);
        m_inside = true;
        const double start = CpuMs();
        const bool handled = QApplication::notify(receiver, event);
        monitorMs += CpuMs() - start;
        m_inside = false;
        return handled;
    }

private:
    bool isMonitors(const QObject* receiver) const
    {
        if (monitor && receiver->parent() == monitor)
            return true;
        return monitorWindow && receiver->isWidgetType() && static_cast<const QWidget*>(receiver)->window() == monitorWindow;
    }

    bool m_inside = false;
};

constexpr int Channels = 10;
constexpr int Sensors = 160;
constexpr int BaudRate = 19200;
constexpr int WarmUpReads = 35;

QByteArray Raw(const serial::Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The answer of channel `channel`: 160 values, cut into the chunks a serial port delivers.
QByteArray Answer(int channel)
{
    serial::Bytes answer{1, 3, std::uint8_t(2 * Sensors)};
    for (int k = 0; k < Sensors; ++k) {
        answer.push_back(std::uint8_t(channel));
        answer.push_back(std::uint8_t(k));
    }
    serial::AppendCrc(answer);
    return Raw(answer);
}

void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Random bytes at the line speed, in the chunks a serial port delivers every few milliseconds.
class FloodLine : public serial::SerialTransport {
public:
    FloodLine()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 due = m_clock.nsecsElapsed() * BaudRate / 10 / 1'000'000'000;
            QByteArray bytes(qsizetype(due - m_sent), Qt::Uninitialized);
            for (char& b : bytes)
                b = char(m_random.bounded(256));
            m_sent = due;
            sent += bytes.size();
            emit bytesArrived(bytes);
        });
    }
    bool open(int, const serial::LineSettings&, QString*) override { return m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    void write(const QByteArray&) override {}
    void start()
    {
        m_clock.start();
        m_timer.start();
    }
    qint64 sent = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    QRandomGenerator m_random{1};
    qint64 m_sent = 0;
    bool m_open = false;
};

void WriteSettings(const QTemporaryDir& dir, const QByteArray& modSet)
{
    writeFile(dir.filePath("comm.set"), "4,19200\r\n");
    writeFile(dir.filePath("ModSet.set"), modSet);
}

} // namespace

int main(int argc, char* argv[])
{
    useOffscreenWithoutDisplay();
    MonitorTimingApplication app(argc, argv);
    const int cycles = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    const int floodSeconds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 60;

    // 1. Recording alone.
    {
        monitor::TrafficRecorder recorder;
        recorder.setBaudRate(BaudRate);
        monitor::FrameRing ring;
        QObject::connect(&recorder, &monitor::TrafficRecorder::frameRecorded, [&ring](const monitor::Frame& f) { ring.append(f); });
        std::vector<QByteArray> requests, answers;
        for (int c = 1; c <= Channels; ++c) {
            requests.push_back(Raw(serial::MeasurementRequest(1, 3, std::uint8_t(c), 1, Sensors).frame));
            answers.push_back(Answer(c));
        }
        const int rounds = 2000;
        const double start = CpuMs();
        for (int r = 0; r < rounds; ++r)
            for (int c = 0; c < Channels; ++c) {
                recorder.recordSent(requests[std::size_t(c)]);
                const QByteArray& answer = answers[std::size_t(c)];
                for (qsizetype at = 0; at < answer.size(); at += 16)
                    recorder.recordReceived(answer.mid(at, 16));
            }
        const double perFrame = (CpuMs() - start) / (rounds * Channels * 2);
        std::printf("1. recording 10 x 160 cycles (answers in 16-byte chunks): %.4f ms per frame (goal: under 0.05 ms)\n",
                    perFrame);
    }

    // 2. The all-channel cycle with the monitor closed and open.
    {
        QTemporaryDir dir;
        WriteSettings(dir, "1,10,160,1\r\n");
        QString state = QStringLiteral("address 1\n");
        for (int c = 1; c <= Channels; ++c)
            state += QStringLiteral("channel %1 sensors 160 from 20.00 step 0.01\n").arg(c);
        auto* line = new sim::SimulatedTransport(*sim::ParseState(state.toStdString(), nullptr));
        ui::QtDialogs dialogs;
        window::ToolWindow tool(line, dialogs, dir.path());
        tool.Load();
        tool.view().show();
        RunEventsFor(300);
        handlers::TrafficMonitor& monitor = tool.handlers().trafficMonitor;
        app.monitor = &monitor;
        tool.view().txtTimerSet[1]->setText(QStringLiteral("1000"));
        tool.view().CmdReadDataCircle->click();
        // The processor time of `reads` reads of the cycle, and of the monitor's own work in them.
        auto run = [&](int reads) {
            const std::size_t until = monitor.ring().size() + std::size_t(reads) * 2 * Channels;
            const double start = CpuMs(), monitorStart = app.monitorMs;
            while (monitor.ring().size() < until)
                RunEventsFor(50);
            return std::pair{(CpuMs() - start) / reads, (app.monitorMs - monitorStart) / reads};
        };
        // A few minutes of cycling first: the table then holds rows enough for its scroll bar's thumb to
        // be at its shortest, as it stays for the rest of a long run.
        run(WarmUpReads);
        const double closed = run(cycles).first;
        tool.view().cmdMonitor->click();
        app.monitorWindow = monitor.view();
        RunEventsFor(500); // the window's first paint is not the cycle's
        const auto [open, own] = run(cycles);
        // A 160-value answer in the detail pane: filled once as it is selected, not again as the table follows.
        QTableView* table = monitor.view()->tblMonitor;
        const int lastAnswer = table->model()->rowCount() - (monitor.ring().size() % 2 ? 2 : 1);
        table->selectRow(lastAnswer);
        table->scrollToBottom();
        RunEventsFor(500);
        const double ownSelected = run(cycles).second;
        tool.view().cmdStopCircle->click();
        const int frames = 2 * Channels;
        const double wireMs = Channels * static_cast<double>(sim::LineTime(BaudRate, 8 + 2 * Sensors + 5).count()) / 1e3;
        std::printf("2. all-channel cycle of 10 x 160 at 1 s and %d bit/s (a read of %d frames every 2 s, %.0f ms of it on "
                    "the wire), %d reads each:\n   processor time per read %.1f ms with the monitor closed, %.1f ms open; "
                    "the open monitor's own work (its refreshes and its window) %.2f ms per read:\n   %.3f ms per frame, "
                    "%.3f %% of the time on the wire\n   with a 160-value answer selected in the detail pane %.2f ms per read\n",
                    BaudRate, frames, wireMs, cycles, closed, open, own, own / frames, 100.0 * own / wireMs, ownSelected);
    }

    // 3. Memory of a million frames.
    {
        const qint64 beforeKb = ResidentKib();
        monitor::FrameRing ring(1'000'000);
        monitor::Frame request, answer;
        request.direction = monitor::Direction::Sent;
        request.role = monitor::Role::Request;
        request.bytes = serial::MeasurementRequest(1, 3, 1, 1, Sensors).frame;
        answer.role = monitor::Role::Answer;
        const QByteArray raw = Answer(1);
        answer.bytes.assign(raw.begin(), raw.end());
        for (std::uint64_t n = 1; n <= 1'000'000; ++n) {
            monitor::Frame& f = n % 2 ? request : answer;
            f.number = n;
            f.answers = n % 2 ? 0 : n - 1;
            ring.append(f);
        }
        const qint64 afterKb = ResidentKib();
        std::printf("3. 1,000,000 frames of the 10 x 160 cycle (half 8-byte requests, half 325-byte answers): %.1f MB "
                    "held by the ring, resident memory +%.1f MB (goal: under 200 MB)\n",
                    double(ring.memoryBytes()) / 1e6, afterKb >= 0 ? double(afterKb - beforeKb) * 1024 / 1e6 : -1.0);
    }

    // 4. A flood of random bytes with the monitor open.
    {
        QTemporaryDir dir;
        WriteSettings(dir, "1,1,40,1\r\n");
        auto* flood = new FloodLine;
        ui::QtDialogs dialogs;
        window::ToolWindow tool(flood, dialogs, dir.path());
        tool.Load();
        tool.view().show();
        tool.view().cmdMonitor->click();
        RunEventsFor(300);
        const qint64 startKb = ResidentKib();
        flood->start();
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0, longestStallMs = 0;
        QTimer probe;
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longestStallMs = std::max(longestStallMs, now - lastTick - 10);
            lastTick = now;
        });
        probe.start();
        std::printf("4. flood of random bytes at %d bit/s, monitor open:\n   %6s %12s %10s %8s\n", BaudRate, "s",
                    "bytes", "frames", "RSS KB");
        qint64 peakKb = startKb;
        for (int s = 1; s <= floodSeconds; ++s) {
            RunEventsFor(1000);
            peakKb = std::max(peakKb, ResidentKib());
            if (s % 10 == 0 || s == floodSeconds)
                std::printf("   %6d %12lld %10zu %8ld\n", s, static_cast<long long>(flood->sent),
                            tool.handlers().trafficMonitor.ring().size(), ResidentKib());
        }
        std::printf("   longest the window waited to run: %lld ms; resident memory %ld KB at the start, %ld KB at most\n",
                    static_cast<long long>(longestStallMs), startKb, peakKb);
    }
    return 0;
}
