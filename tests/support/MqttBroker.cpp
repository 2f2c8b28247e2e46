#include "support/MqttBroker.h"

#include "support/TcpFixtures.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

QString BrokerProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("mosquitto"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"),
                                           QStringLiteral("/usr/bin")});
}

// Started as root, mosquitto would become the user "mosquitto", who cannot read the test's folder.
QByteArray UserName()
{
#ifdef Q_OS_UNIX
    if (const passwd* entry = ::getpwuid(::getuid()))
        return entry->pw_name;
#endif
    return "root";
}

bool Accepts(int port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, quint16(port));
    return probe.waitForConnected(200);
}

} // namespace

MqttBroker::MqttBroker()
    : m_port(ClosedPort())
{
}

MqttBroker::~MqttBroker()
{
    stop();
}

QString MqttBroker::Unavailable()
{
    if (BrokerProgram().isEmpty())
        return QStringLiteral("mosquitto is not installed (scripts/install-deps.sh)");
    if (QStandardPaths::findExecutable(QStringLiteral("mosquitto_sub")).isEmpty())
        return QStringLiteral("mosquitto_sub is not installed (scripts/install-deps.sh)");
    return {};
}

bool MqttBroker::requirePassword(const QString& user, const QString& password)
{
    m_passwordFile = m_folder.filePath(QStringLiteral("passwords"));
    return QProcess::execute(QStringLiteral("mosquitto_passwd"), {"-c", "-b", m_passwordFile, user, password}) == 0;
}

bool MqttBroker::start()
{
    QFile config(m_folder.filePath(QStringLiteral("mosquitto.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "listener " + QByteArray::number(m_port) + " 127.0.0.1\nuser " + UserName() + "\n"
                      "persistence true\npersistence_location " + m_folder.path().toUtf8() + "/\n";
    text += m_passwordFile.isEmpty() ? "allow_anonymous true\n"
                                     : "allow_anonymous false\npassword_file " + m_passwordFile.toUtf8() + "\n";
    config.write(text);
    config.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_folder.filePath(QStringLiteral("mosquitto.log")), QIODevice::Append);
    m_process.start(BrokerProgram(), {"-c", config.fileName()});
    if (!m_process.waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (Accepts(m_port))
            return true;
        QTest::qWait(20);
    }
    return false;
}

void MqttBroker::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished();
}

bool MqttSubscriber::start(int port, const QString& topic, const QString& clientId, const QStringList& extra)
{
    m_process.start(QStringLiteral("mosquitto_sub"), QStringList{"-h", "127.0.0.1", "-p", QString::number(port), "-q", "1",
                                                                 "-c", "-i", clientId, "-v", "-t", topic}
                                                         + extra);
    return m_process.waitForStarted(5000);
}

void MqttSubscriber::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished();
    lines();
}

QStringList MqttSubscriber::lines()
{
    m_partial += m_process.readAllStandardOutput();
    const qsizetype end = m_partial.lastIndexOf('\n');
    if (end >= 0) {
        for (const QByteArray& line : m_partial.left(end).split('\n'))
            m_lines << QString::fromUtf8(line);
        m_partial.remove(0, end + 1);
    }
    return m_lines;
}

bool MqttSubscriber::waitFor(const std::function<bool(const QStringList&)>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done(lines())) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}
