#include "support/SimProcess.h"

#include <QDir>
#include <QElapsedTimer>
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

SimProcess::~SimProcess()
{
    stop();
}

void SimProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
}

QString SimProcess::start(const QString& program, const QStringList& arguments)
{
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(5000))
        return {};
    QElapsedTimer clock;
    clock.start();
    while (!m_process.canReadLine() && clock.elapsed() < 5000 && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(100);
    return QString::fromLocal8Bit(m_process.readLine()).trimmed();
}
