#include "support/MonitorProcess.h"

#include "support/SimProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

QString WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text);
    return path;
}

bool MonitorProcess::start(const QString& config)
{
    m_process.start(CliProgram(), {"monitor", "--config", config});
    return m_process.waitForStarted(5000);
}

QString MonitorProcess::err()
{
    m_err += QString::fromUtf8(m_process.readAllStandardError());
    return m_err;
}

bool MonitorProcess::waitForErr(const QString& text, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!err().contains(text) && !deadline.hasExpired())
        QTest::qWait(50);
    return err().contains(text);
}

int MonitorProcess::terminate()
{
    if (m_process.state() == QProcess::NotRunning)
        return -1;
    m_process.terminate();
    if (!m_process.waitForFinished(15'000)) {
        m_process.kill();
        m_process.waitForFinished();
        return -1;
    }
    err();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

int MonitorProcess::waitForExit(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(50);
    err();
    if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}
