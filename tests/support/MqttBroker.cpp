#include "support/MqttBroker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

QString BrokerProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("mosquitto"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"),
                                           QStringLiteral("/usr/bin")});
}

#ifdef Q_OS_UNIX
sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port nobody listens on now; the broker takes it a moment later.
int FreePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

// Started as root, mosquitto would become the user "mosquitto", who cannot read the test's folder.
QByteArray UserName()
{
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? QByteArray(entry->pw_name) : QByteArray("root");
}

bool Accepts(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(port);
    const bool ok = ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}
#endif

} // namespace

MqttBroker::MqttBroker()
{
#ifdef Q_OS_UNIX
    m_port = FreePort();
#endif
}

MqttBroker::~MqttBroker()
{
    stop();
}

QString MqttBroker::Unavailable()
{
#ifndef Q_OS_UNIX
    return QStringLiteral("the broker tests run on POSIX systems");
#else
    if (BrokerProgram().isEmpty())
        return QStringLiteral("mosquitto is not installed (scripts/install-deps.sh)");
    if (QStandardPaths::findExecutable(QStringLiteral("mosquitto_sub")).isEmpty())
        return QStringLiteral("mosquitto_sub is not installed (scripts/install-deps.sh)");
    return {};
#endif
}

bool MqttBroker::requirePassword(const QString& user, const QString& password)
{
    m_passwordFile = m_folder.filePath(QStringLiteral("passwords"));
    return QProcess::execute(QStringLiteral("mosquitto_passwd"), {"-c", "-b", m_passwordFile, user, password}) == 0;
}

bool MqttBroker::start()
{
#ifdef Q_OS_UNIX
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
#endif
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
