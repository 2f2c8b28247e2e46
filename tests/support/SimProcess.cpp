#include "support/SimProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

QString SimUnavailable(SimLine line)
{
#ifdef Q_OS_WIN
    if (line == SimLine::PseudoTerminal)
        return QStringLiteral("qxsim serves pseudo-terminals on POSIX systems only");
#else
    Q_UNUSED(line);
#endif
    const QString path = SimProgram();
    if (qEnvironmentVariableIsEmpty("QXTOOL_SIM"))
        return QStringLiteral("QXTOOL_SIM is not set (run the test through ctest)");
    if (!QFileInfo(path).isExecutable())
        return QStringLiteral("%1 is missing: build the target qxsim first").arg(path);
    return {};
}

namespace {

QString ProgramFile(const QString& path)
{
#ifdef Q_OS_WIN
    return path.endsWith(QLatin1String(".exe")) ? path : path + QStringLiteral(".exe");
#else
    return path;
#endif
}

} // namespace

QString SimProgram()
{
    const QString sim = qEnvironmentVariable("QXTOOL_SIM");
    return sim.isEmpty() ? QString() : ProgramFile(sim);
}

QString CliProgram()
{
    return ProgramFile(QFileInfo(qEnvironmentVariable("QXTOOL_SIM")).dir().filePath(QStringLiteral("qxcli")));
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
