#include "support/GatewayBus.h"

#include "support/ProcessFigures.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

GatewayBus::GatewayBus(const QByteArray& simState, const QStringList& serveOptions, const QStringList& simOptions)
    : m_state(WriteTestFile(m_dir, "state.txt", simState)), m_simOptions(simOptions), m_link(m_dir.filePath("line"))
{
    if (!startSim())
        return;
    m_gateway.setReadChannel(QProcess::StandardError); // the log
    m_gateway.start(CliProgram(), QStringList{"-p", m_link, "-t", "300", "serve", "--listen", "tcp://127.0.0.1:0",
                                              "--modbus-tcp", "tcp://127.0.0.1:0"} + serveOptions);
    static const QRegularExpression serving("serving .* to (RTU over TCP|MODBUS TCP) clients on tcp://127.0.0.1:(\\d+)");
    QDeadlineTimer deadline(10'000);
    while (!up() && !deadline.hasExpired() && m_gateway.waitForReadyRead(int(deadline.remainingTime()))) {
        m_log += QString::fromUtf8(m_gateway.readAllStandardError());
        for (const QRegularExpressionMatch& m : serving.globalMatch(m_log))
            (m.captured(1) == "RTU over TCP" ? rtuPort : modbusPort) = quint16(m.captured(2).toUInt());
    }
}

GatewayBus::~GatewayBus()
{
    if (m_gateway.state() != QProcess::NotRunning) {
        m_gateway.kill();
        m_gateway.waitForFinished();
    }
}

bool GatewayBus::startSim()
{
    const QString device = m_sim.start(SimProgram(), QStringList{"--state", m_state} + m_simOptions);
    QFile::remove(m_link);
    return device.startsWith("/dev/") && QFile::link(device, m_link);
}

std::unique_ptr<QTcpSocket> GatewayBus::connect(quint16 port) const
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    socket->waitForConnected(3000);
    return socket;
}

QString GatewayBus::log()
{
    m_log += QString::fromUtf8(m_gateway.readAllStandardError());
    return m_log;
}

bool GatewayBus::waitForLog(const QString& text, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!log().contains(text) && !deadline.hasExpired())
        QTest::qWait(20);
    return log().contains(text);
}

bool GatewayBus::askForCounters()
{
#ifdef Q_OS_UNIX
    return ::kill(pid_t(m_gateway.processId()), SIGUSR1) == 0;
#else
    return false;
#endif
}

void GatewayBus::loseLine()
{
    // An unplugged adapter's by-id link goes with it; left behind, it could point at the next
    // simulator's pseudo-terminal under the same number before that one is ready.
    m_sim.stop();
    QFile::remove(m_link);
}

bool GatewayBus::restoreLine()
{
    return startSim();
}

qint64 GatewayBus::residentKib() const
{
    return ResidentKib(m_gateway.processId());
}

int GatewayBus::openFiles() const
{
    return OpenFiles(m_gateway.processId());
}

int GatewayBus::stop(QString* log)
{
    m_gateway.terminate();
    m_gateway.waitForFinished(10'000);
    *log = this->log();
    return m_gateway.exitStatus() == QProcess::NormalExit ? m_gateway.exitCode() : -1;
}
