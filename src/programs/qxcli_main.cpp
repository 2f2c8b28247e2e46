// qxcli: the command-line companion of the service tool, for scripts, cron jobs and production-line
// stations. `qxcli --help` lists its commands and exit statuses.

#include "alarms/Limits.h"
#include "cli/Arguments.h"
#include "cli/Check.h"
#include "cli/Commands.h"
#include "cli/Gateway.h"
#include "cli/ExitCodes.h"
#include "serial/ModuleClient.h"
#include "cli/ProgressBar.h"
#include "cli/ReportProgram.h"
#include "cli/Sniff.h"
#include "core/Language.h"
#include "core/SettingsFolder.h"
#include "core/TerminationSignals.h"
#include "fleet/Monitor.h"
#include "serial/NamedLine.h"
#include "monitor/RecordingTransport.h"
#include "monitor/TrafficRecorder.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QDir>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qxcli"));
    const std::unique_ptr<QTranslator> translator = core::LoadCompanionTranslator();
    if (translator)
        QCoreApplication::installTranslator(translator.get());
    QTextStream out(stdout);
    QTextStream err(stderr);

    if (app.arguments().value(1) == QLatin1String("report"))
        return cli::RunReportProgram(QCoreApplication::applicationDirPath(), app.arguments().mid(2), err);
    const cli::ParsedArguments parsed = cli::ParseArguments(app.arguments().mid(1));
    if (!parsed.invocation) {
        if (parsed.exitCode == cli::Success)
            out << parsed.message << Qt::flush;
        else
            err << "qxcli: " << parsed.message << '\n' << Qt::flush;
        return parsed.exitCode;
    }
    const cli::Invocation& invocation = *parsed.invocation;

    const QString appFolder =
        core::ChooseSettingsFolder(invocation.appFolder, QCoreApplication::applicationDirPath(), core::UserSettingsFolder());
    if (invocation.command == cli::Command::Monitor)
        return fleet::RunMonitor(invocation.configFile, invocation.checkOnly, appFolder, out, err);
    if (invocation.command == cli::Command::Limits)
        return cli::CheckLimitsFile(invocation.limitsFile, out, err);
    const bool check = invocation.command == cli::Command::Check;
    std::optional<alarms::Limits> limits;
    if (!invocation.limitsFile.isEmpty()) {
        alarms::LimitsReading reading = alarms::ReadLimits(invocation.limitsFile);
        if (!reading.limits) {
            if (check)
                out << cli::UnknownLine(reading.errors.join(QLatin1Char('\n'))) << '\n' << Qt::flush;
            else
                err << "qxcli: " << reading.errors.join(QStringLiteral("\nqxcli: ")) << '\n' << Qt::flush;
            return cli::BadFile; // also UNKNOWN for a check
        }
        limits = std::move(reading.limits);
    }
    // A port number is looked up in ports.map, which keeps the devices it meets from run to run; a
    // stored list read is kept there too.
    const bool readsStoredList = invocation.command == cli::Command::Serials || invocation.command == cli::Command::Write
                                 || invocation.command == cli::Command::Compare
                                 || invocation.command == cli::Command::Replace;
    if (serial::PortNumberOf(invocation.port) || readsStoredList)
        core::PrepareSettingsFolder(appFolder);
    QString error;
    const serial::LineOptions options{{invocation.baudRate}, QDir(appFolder).filePath(QStringLiteral("ports.map")),
                                      invocation.connectTimeoutMs};
    // Declared before the line, which reports to it until it is closed.
    monitor::TrafficRecorder recorder;
    recorder.setBaudRate(invocation.baudRate);
    const bool sniff = invocation.command == cli::Command::Sniff;
    const auto openLine = [&](QString* why) {
        std::unique_ptr<serial::SerialTransport> opened = serial::OpenNamedLine(invocation.port, options, why);
        if (opened && (sniff || invocation.trace))
            opened = std::make_unique<monitor::RecordingTransport>(opened.release(), recorder);
        return opened;
    };
    std::unique_ptr<serial::SerialTransport> line = openLine(&error);
    if (!line) {
        if (check) {
            out << cli::UnknownLine(QStringLiteral("cannot open %1: %2").arg(invocation.port, error)) << '\n' << Qt::flush;
            return cli::PluginUnknown;
        }
        err << "qxcli: cannot open " << invocation.port << ": " << error << '\n' << Qt::flush;
        return cli::PortUnavailable;
    }
    if (sniff)
        cli::PrintFrames(recorder, invocation.format, out);
    else if (invocation.trace)
        cli::PrintFrames(recorder, cli::Format::Table, err);

    cli::StopRequest stop;
    const bool serve = invocation.command == cli::Command::Serve;
    const bool repeats = sniff || serve || (invocation.command == cli::Command::Read && invocation.repeat != 1);
    if (repeats && !core::OnTerminationSignals(&stop, [&stop] { stop.request(); }))
        err << "qxcli: Ctrl+C will end the program at once, not after the reading under way\n" << Qt::flush;
    QTextStream in(stdin);
    cli::Console console{out, err, cli::IsTerminal(stderr), &in, appFolder};
    if (sniff) {
        err << "qxcli: listening on " << invocation.port << " at " << invocation.baudRate
            << " bit/s, sending nothing; Ctrl+C ends\n" << Qt::flush;
        return cli::RunSniff(*line, console, stop);
    }

    if (serve)
        return cli::RunServe(invocation, std::move(line), openLine, console, stop);

    serial::ModuleClient client(*line, {invocation.timeoutMs, invocation.retries, invocation.baudRate});
    const int status = cli::RunCommand(invocation, client, console, &stop, limits ? &*limits : nullptr);
    line->close();
    return status;
}
