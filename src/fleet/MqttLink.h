#pragma once
// The connection to the MQTT broker, through libmosquitto, run in this thread's event loop: the
// library's socket is watched with socket notifiers and a second's timer keeps the connection alive.
// A lost or refused connection is tried again after 1, 2, 4 ... up to 30 seconds; every attempt
// starts a fresh client, so nothing of an earlier connection is resent behind the caller's back
// (the outbox decides what goes out again, and in which order).

#include "fleet/FleetConfig.h"
#include "fleet/Payloads.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

struct mosquitto;

namespace fleet {

class MqttLink : public QObject {
    Q_OBJECT
public:
    // `will` is what the broker publishes for us when the connection ends without a goodbye.
    MqttLink(const BrokerSettings& settings, const Message& will, QObject* parent = nullptr);
    ~MqttLink() override;

    // Starts connecting, and reconnecting after every loss, until close().
    void open();
    // Says goodbye to the broker (so the will is not published) and stops; closed() follows.
    void close();

    bool isConnected() const { return m_connected; }
    // QoS 1. The message id, or nothing when not connected or the library refused it.
    std::optional<int> publish(const Message& message);
    // Subscribed with QoS 1 on this and every later connection; what arrives comes as received().
    void subscribe(const QByteArray& topic);

signals:
    void connected();
    // Lost, refused or never reached; another attempt follows unless closing.
    void disconnected(const QString& reason);
    void acknowledged(int messageId);
    void received(const QByteArray& topic, const QByteArray& payload);
    void closed();

private:
    void attempt();
    void fail(const QString& reason);
    void dropClient();
    // One non-blocking turn of libmosquitto's loop.
    void service();
    // Acts on what a call into libmosquitto returned and what its callbacks reported meanwhile.
    void handleReports(int code);
    void watchWrites();
    void subscribeAll();

    static QString ErrorText(int code);

    BrokerSettings m_settings;
    Message m_will;
    mosquitto* m_client = nullptr;
    QSocketNotifier* m_readable = nullptr;
    QSocketNotifier* m_writable = nullptr;
    QTimer m_keepAlive;
    QTimer m_retry;
    QTimer m_connectDeadline;
    int m_retryDelayMs = 1000;
    bool m_connected = false;
    bool m_closing = false;

    // Reported by libmosquitto's callbacks, acted on once it has returned.
    std::optional<int> m_connackCode;
    long m_tlsVerifyResult = 0; // the certificate check of the last failed handshake (X509_V_OK: none)
    QString m_tlsLibraryText;   // OpenSSL's last error, as libmosquitto logged it
    std::optional<int> m_disconnectCode;
    std::vector<int> m_acks;
    std::vector<std::pair<QByteArray, QByteArray>> m_received;
    std::vector<QByteArray> m_subscriptions;
};

// What failed in a TLS handshake, in words that say what to mend: from the certificate check's result
// (OpenSSL's X509_V_ERR_...) or else OpenSSL's error text ("error:0A00010B:SSL routines::wrong version number").
QString TlsProblem(long verifyResult, const QString& libraryText, const QString& host);

} // namespace fleet
