#include "support/PrometheusServer.h"

#include "support/TcpFixtures.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

namespace {

QString Program()
{
    return QStandardPaths::findExecutable(QStringLiteral("prometheus"));
}

// The body of a GET, or nothing after a few seconds or an error.
QByteArray Get(const QUrl& url)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->isFinished() && reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    reply->abort();
    reply->deleteLater();
    return body;
}

} // namespace

PrometheusServer::PrometheusServer()
    : m_port(ClosedPort())
{
}

PrometheusServer::~PrometheusServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10'000))
        m_process.kill();
    m_process.waitForFinished();
}

QString PrometheusServer::Unavailable()
{
    if (Program().isEmpty())
        return QStringLiteral("prometheus is not installed (scripts/install-deps.sh)");
    return {};
}

bool PrometheusServer::start(const QString& target)
{
    QFile config(m_folder.filePath(QStringLiteral("prometheus.yml")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                 "scrape_configs:\n  - job_name: qx\n    static_configs:\n      - targets: ['" + target.toUtf8() + "']\n");
    config.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_folder.filePath(QStringLiteral("prometheus.log")));
    m_process.start(Program(), {"--config.file=" + config.fileName(),
                                "--storage.tsdb.path=" + m_folder.filePath(QStringLiteral("data")),
                                QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(m_port)});
    if (!m_process.waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(30'000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (Get(QUrl(QStringLiteral("http://127.0.0.1:%1/-/ready").arg(m_port))).contains("Ready"))
            return true;
        QTest::qWait(200);
    }
    return false;
}

QJsonArray PrometheusServer::query(const QString& expression)
{
    QUrl url(QStringLiteral("http://127.0.0.1:%1/api/v1/query").arg(m_port));
    url.setQuery(QUrlQuery{{QStringLiteral("query"), expression}});
    const QJsonObject answer = QJsonDocument::fromJson(Get(url)).object();
    return answer[QStringLiteral("data")][QStringLiteral("result")].toArray();
}

QString PrometheusServer::log() const
{
    QFile file(m_folder.filePath(QStringLiteral("prometheus.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(4000)) : QString();
}
