#pragma once
// What the benchmark programs share.

#include "serial/ModuleClient.h"
#include "serial/Protocol.h"
#include "support/ProcessFigures.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

// A program of the build (qxsim, qxcli): beside the one QXTOOL_SIM names, else in the build folder.
inline QString builtProgram(const QString& name)
{
    const QString sim = qEnvironmentVariable("QXTOOL_SIM");
    const QDir folder = sim.isEmpty() ? QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/.."))
                                      : QFileInfo(sim).dir();
    return folder.filePath(name);
}

// Channels 1 to `channels`, `sensors` values each, one request per channel through the companion's
// client; elapsed milliseconds, or -1 when a read failed.
inline double readChannels(serial::ModuleClient& client, int channels, int sensors)
{
    QElapsedTimer clock;
    clock.start();
    for (int channel = 1; channel <= channels; ++channel) {
        const auto request = serial::MeasurementRequest(1, 3, std::uint8_t(channel), 1, std::uint8_t(sensors));
        if (client.exchange(request).result != serial::ExchangeResult::Answered)
            return -1;
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// A settings file for a window under measurement.
inline void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

