// The in-process simulated module asked for 160 values faster than its answers take on the wire, a few
// thousand times, as a fast single-channel cycle does: the process's resident memory along the way.
// The window's case is 160 values every 300 ms at 9600 bit/s (339 ms on the wire); here both are 24 times
// faster, so the run takes about 40 seconds.
// Run: build/bench/bench_sim   (goal: growth from read 500 to the last read under 256 KB, i.e. flat)

#include "BenchSupport.h"
#include "serial/Protocol.h"
#include "sim/SimulatedTransport.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int Baud = 230400;
constexpr int Values = 160;
constexpr int IntervalMs = 12;
constexpr int Reads = 3000;
constexpr int SampleEvery = 500;

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);

    sim::ModuleState state = sim::DefaultState();
    state.turnaroundMs = 0;
    sim::SimulatedTransport line(state);
    if (!line.open(1, {Baud}, nullptr))
        return 1;
    const serial::Request request = serial::MeasurementRequest(1, 3, 1, 1, Values);
    const QByteArray frame(reinterpret_cast<const char*>(request.frame.data()), qsizetype(request.frame.size()));

    qint64 received = 0;
    QObject::connect(&line, &serial::SerialTransport::bytesArrived, [&](const QByteArray& bytes) {
        received += bytes.size();
    });

    const double answerMs = 1000.0 * 10 * double(request.answer.length) / Baud;
    std::printf("bench_sim: %d reads of %d values every %d ms at %d bit/s (an answer takes %.1f ms)\n", Reads, Values,
                IntervalMs, Baud, answerMs);
    std::printf("%8s %12s %10s\n", "reads", "answers", "RSS KB");

    long baselineKb = -1;
    int sent = 0;
    QTimer cycle;
    cycle.setTimerType(Qt::PreciseTimer);
    QObject::connect(&cycle, &QTimer::timeout, [&] {
        line.write(frame);
        ++sent;
        if (sent % SampleEvery == 0) {
            const long kb = ResidentKib();
            if (sent == SampleEvery)
                baselineKb = kb;
            std::printf("%8d %12.1f %10ld\n", sent, double(received) / double(request.answer.length), kb);
        }
        if (sent == Reads) {
            cycle.stop();
            // Let the last answer go out before the figures are taken.
            QTimer::singleShot(int(answerMs) + 50, &app, &QCoreApplication::quit);
        }
    });
    cycle.start(IntervalMs);
    app.exec();

    const long endKb = ResidentKib();
    if (baselineKb < 0 || endKb < 0) {
        std::printf("resident memory is not measured on this system\n");
        return 0;
    }
    std::printf("growth from read %d to read %d: %ld KB (%.2f KB per read); %.1f%% of the requests answered\n",
                SampleEvery, Reads, endKb - baselineKb, double(endKb - baselineKb) / (Reads - SampleEvery),
                100.0 * double(received) / double(request.answer.length) / Reads);
    return 0;
}
