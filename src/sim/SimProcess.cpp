#include "sim/SimProcess.h"

#include <QElapsedTimer>

namespace sim {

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

} // namespace sim
