// limits.ini as the window, the companion and the fleet monitor read it: a file read without
// mistakes is written back and must read as the same levels; and the judge's saved rise history,
// read back after a crash, is taken whole or not at all.

#include "InputFile.h"
#include "alarms/Judge.h"
#include "alarms/Limits.h"

#include <QCoreApplication>

#include <cstdlib>

// QSettings caches what it read of every file name, so each run would look like a leak.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv); // QSettings reads the INI file
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    alarms::Judge judge;
    if (judge.loadHistory(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        judge.take({1, 1, 1}, 2000, 0);

    const alarms::LimitsReading reading = alarms::ReadLimits(InputFile(data, size, QStringLiteral("limits.ini")).path());
    if (!reading.limits)
        return 0;
    const InputFile written(nullptr, 0, QStringLiteral("limits.ini"));
    QString error;
    if (!alarms::WriteLimits(written.path(), *reading.limits, &error))
        std::abort();
    const alarms::LimitsReading again = alarms::ReadLimits(written.path());
    if (!again.limits || again.limits->sections != reading.limits->sections)
        std::abort();
    return 0;
}
