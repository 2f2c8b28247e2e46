#include "support/SimProcess.h"

#include <QDir>
#include <QFileInfo>

QString SimUnavailable()
{
#ifdef Q_OS_WIN
    return QStringLiteral("qxsim serves pseudo-terminals on POSIX systems only");
#else
    const QString path = SimProgram();
    if (path.isEmpty())
        return QStringLiteral("QXTOOL_SIM is not set (run the test through ctest)");
    if (!QFileInfo(path).isExecutable())
        return QStringLiteral("%1 is missing: build the target qxsim first").arg(path);
    return {};
#endif
}

QString SimProgram()
{
    return qEnvironmentVariable("QXTOOL_SIM");
}

QString CliProgram()
{
    return QFileInfo(SimProgram()).dir().filePath(QStringLiteral("qxcli"));
}
