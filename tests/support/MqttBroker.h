#pragma once
// A mosquitto broker of the test's own on a free loopback port, and mosquitto_sub as a subscriber.
// The broker keeps durable sessions across a restart (persistence in its temporary folder), so a
// subscriber that was away gets what was published meanwhile.

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class MqttBroker {
public:
    MqttBroker();
    ~MqttBroker();
    MqttBroker(const MqttBroker&) = delete;
    MqttBroker& operator=(const MqttBroker&) = delete;

    // Why brokers cannot be started here, or empty when they can.
    static QString Unavailable();

    // Starts (or starts again, on the same port) and waits until it takes connections.
    bool start();
    // Ends it as systemd would (SIGTERM): sessions and queued messages are saved.
    void stop();
    int port() const { return m_port; }
    // From the next start on, only this user with this password may connect.
    bool requirePassword(const QString& user, const QString& password);

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
    QString m_passwordFile;
};

class MqttSubscriber {
public:
    ~MqttSubscriber() { stop(); }
    // A durable session under `clientId` (QoS 1): what arrives while it is away waits in the broker.
    bool start(int port, const QString& topic, const QString& clientId, const QStringList& extra = {});
    void stop();
    // "topic payload" lines received so far.
    QStringList lines();
    // Waits, handling events, until `done` holds for the lines received so far.
    bool waitFor(const std::function<bool(const QStringList&)>& done, int timeoutMs);

private:
    QProcess m_process;
    QStringList m_lines;
    QByteArray m_partial;
};
