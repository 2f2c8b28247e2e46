// The judgement of every reading against the limits, as the window, the companion and the fleet
// monitor run it:
//  1. processor time per 10 x 160 cycle: 1600 readings judged against the sample's levels (high,
//     critical, a rise over 7 days, hysteresis, delay), values wandering about the levels with a
//     fault word now and then;
//  2. the memory of the rise history for 1600 sensors once a 7-day window is full, and its saved size.
// Processor time is the whole process's (std::clock: CPU time on POSIX systems).
// Run: build/bench/bench_judge [cycles]   (default 3000, one every 10 s of simulated time)

#include "alarms/Judge.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <malloc.h>

namespace {

constexpr int Channels = 10;
constexpr int Positions = 160;
constexpr qint64 Week = 7LL * 86'400'000;

double cpuMs()
{
    return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

std::size_t heapBytes()
{
    return mallinfo2().uordblks;
}

alarms::Limits SampleLimits()
{
    alarms::PartialLimits defaults;
    defaults.high = 30;
    defaults.highCritical = 35;
    defaults.rise = 2.0;
    defaults.riseWindowS = 7 * 86'400;
    defaults.hysteresis = 0.5;
    defaults.delayS = 60;
    alarms::Limits limits;
    limits.sections[{}] = defaults;
    return limits;
}

// Around 28 °C, crossing 30 and now and then 35; sensor 7 of each channel not wired one cycle in ten.
std::uint16_t Raw(int channel, int position, qint64 cycle)
{
    if (position == 7 && cycle % 10 == 0)
        return 0xBAD2;
    const double degrees = 28.0 + 4.0 * std::sin((cycle + 13 * position + 101 * channel) / 50.0);
    return std::uint16_t(std::lround(degrees * 100));
}

void RunCycle(alarms::Judge& judge, qint64 cycle, qint64 timeMs, int* events)
{
    for (int c = 1; c <= Channels; ++c)
        for (int p = 1; p <= Positions; ++p)
            *events += judge.take({1, c, p}, Raw(c, p, cycle), timeMs).has_value();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 cycles = argc > 1 ? QByteArray(argv[1]).toLongLong() : 3000;
    const qint64 start = 1'700'000'000'000;

    alarms::Judge judge(SampleLimits());
    int events = 0;
    RunCycle(judge, 0, start, &events); // the sensors' first sight, outside the measurement
    const double before = cpuMs();
    for (qint64 cycle = 1; cycle <= cycles; ++cycle)
        RunCycle(judge, cycle, start + cycle * 10'000, &events);
    const double perCycle = (cpuMs() - before) / double(cycles);
    std::printf("judging a 10 x 160 cycle: %.3f ms processor time (%.0f ns a reading; %lld cycles, %d events)\n",
                perCycle, perCycle * 1e6 / (Channels * Positions), static_cast<long long>(cycles), events);

    // A week at a reading every ten minutes fills every bucket of every sensor's window; the same
    // without a rise keeps no history, so the difference is the history's.
    const auto weekHeap = [&events](alarms::Limits limits) {
        const std::size_t empty = heapBytes();
        alarms::Judge week(std::move(limits));
        for (qint64 t = 0; t <= Week; t += 600'000)
            RunCycle(week, t / 600'000, start + t, &events);
        return std::pair{heapBytes() - empty, week.saveHistory().size()};
    };
    const auto [withRise, saved] = weekHeap(SampleLimits());
    alarms::Limits noRise = SampleLimits();
    noRise.sections[{}].rise.reset();
    const std::size_t withoutRise = weekHeap(noRise).first;
    std::printf("1600 sensors after a 7-day window: %.0f KB in all (%.0f bytes a sensor), of which the rise history "
                "%.0f KB (%.0f bytes a sensor); saved history %.0f KB\n",
                double(withRise) / 1024, double(withRise) / (Channels * Positions),
                double(withRise - withoutRise) / 1024, double(withRise - withoutRise) / (Channels * Positions),
                double(saved) / 1024);
    return 0;
}
