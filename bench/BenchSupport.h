#pragma once
// What the benchmark programs share.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <vector>

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Benchmarks run on machines without a display too.
inline void useOffscreenWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs each command in turn, its output discarded; elapsed milliseconds for all of them, or -1 when
// one failed (said on stderr).
inline double runPrograms(const QString& program, const std::vector<QStringList>& runs)
{
    QElapsedTimer clock;
    clock.start();
    for (const QStringList& arguments : runs) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        if (!process.waitForFinished(30'000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            std::fprintf(stderr, "%s: %s %s failed: %s\n", qPrintable(QCoreApplication::applicationName()),
                         qPrintable(program), qPrintable(arguments.join(' ')),
                         process.readAllStandardError().constData());
            return -1;
        }
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}
