#include "cli/ReportProgram.h"

#include "cli/ExitCodes.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace cli {

int RunReportProgram(const QString& programFolder, const QStringList& arguments, QTextStream& err)
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("qxreport.exe");
#else
    const QString name = QStringLiteral("qxreport");
#endif
    const QString program = QDir(programFolder).filePath(name);
    if (!QFileInfo(program).isExecutable()) {
        err << "qxcli: report needs the program " << QDir::toNativeSeparators(program) << ", which is missing\n" << Qt::flush;
        return BadFile;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
        err << "qxcli: " << QDir::toNativeSeparators(program) << " failed: " << process.errorString() << '\n' << Qt::flush;
        return BadFile;
    }
    return process.exitCode();
}

} // namespace cli
