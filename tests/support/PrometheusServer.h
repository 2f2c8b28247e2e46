#pragma once
// A Prometheus server of the test's own on a free loopback port, scraping one target every second into
// a temporary folder, and queried through its HTTP API.

#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

class PrometheusServer {
public:
    PrometheusServer();
    ~PrometheusServer();
    PrometheusServer(const PrometheusServer&) = delete;
    PrometheusServer& operator=(const PrometheusServer&) = delete;

    // Why it cannot be started here, or empty when it can.
    static QString Unavailable();

    // Starts scraping http://`target`/metrics and waits until its API answers.
    bool start(const QString& target);
    // The result of an instant query (/api/v1/query): one object per series, {"metric": {labels},
    // "value": [time, "text"]}; empty when there is none or the query failed.
    QJsonArray query(const QString& expression);
    // Its log, for a failure's message.
    QString log() const;

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
};
