// qxcli: the command-line companion of the service tool, for scripts, cron jobs and production-line
// stations. `qxcli --help` lists its commands and exit statuses.

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/ModuleClient.h"
#include "cli/ProgressBar.h"
#include "core/SettingsFolder.h"
#include "core/TerminationSignals.h"
#include "fleet/Monitor.h"
#include "link/NamedLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qxcli"));
    QTextStream out(stdout);
    QTextStream err(stderr);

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
        ChooseSettingsFolder(invocation.appFolder, QCoreApplication::applicationDirPath(), UserSettingsFolder());
    if (invocation.command == cli::Command::Monitor)
        return fleet::RunMonitor(invocation.configFile, invocation.checkOnly, appFolder, out, err);
    // A port number is looked up in ports.map, which keeps the devices it meets from run to run.
    if (serial::PortNumberOf(invocation.port))
        PrepareSettingsFolder(appFolder);
    QString error;
    const serial::LineOptions options{{invocation.baudRate}, QDir(appFolder).filePath(QStringLiteral("ports.map")),
                                      invocation.connectTimeoutMs};
    const auto line = serial::OpenNamedLine(invocation.port, options, &error);
    if (!line) {
        err << "qxcli: cannot open " << invocation.port << ": " << error << '\n' << Qt::flush;
        return cli::PortUnavailable;
    }

    cli::StopRequest stop;
    const bool repeats = invocation.command == cli::Command::Read && invocation.repeat != 1;
    if (repeats && !OnTerminationSignals(&stop, [&stop] { stop.request(); }))
        err << "qxcli: Ctrl+C will end the program at once, not after the reading under way\n" << Qt::flush;

    cli::ModuleClient client(*line, {invocation.timeoutMs, invocation.retries, invocation.baudRate});
    cli::Console console{out, err, cli::IsTerminal(stderr)};
    const int status = cli::RunCommand(invocation, client, console, &stop);
    line->close();
    return status;
}
