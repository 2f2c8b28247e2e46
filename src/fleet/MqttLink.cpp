#include "fleet/MqttLink.h"

#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fleet {

namespace {

constexpr int KeepAliveSeconds = 30;
constexpr int ConnectTimeoutMs = 10'000;
constexpr int LongestRetryDelayMs = 30'000;

void InitLibrary()
{
    static const bool done = [] {
        mosquitto_lib_init();
        return true;
    }();
    Q_UNUSED(done);
}

// libmosquitto's sentences end with a full stop; ours go on after them.
QString Phrase(const char* text)
{
    QString phrase = QString::fromUtf8(text);
    if (phrase.endsWith(QLatin1Char('.')))
        phrase.chop(1);
    return phrase;
}

} // namespace

QString TlsProblem(long verifyResult, const QString& libraryText, const QString& host)
{
    switch (verifyResult) {
    case X509_V_OK:
        break;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return QStringLiteral("the broker's certificate is not signed by a known CA (tls_ca)");
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return QStringLiteral("the broker's certificate is not made out to %1 (host)").arg(host);
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QStringLiteral("the broker's certificate has expired");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QStringLiteral("the broker's certificate is not valid yet (is the clock right?)");
    default:
        return QStringLiteral("the broker's certificate is refused: %1")
            .arg(QString::fromUtf8(X509_verify_cert_error_string(verifyResult)));
    }
    // OpenSSL's texts end in the reason, after the last colon.
    const QString reason = libraryText.section(QLatin1Char(':'), -1).trimmed();
    if (reason == QLatin1String("wrong version number") || reason == QLatin1String("packet length too long"))
        return QStringLiteral("the broker does not speak TLS on this port");
    return reason.isEmpty() ? QStringLiteral("the TLS handshake failed") : QStringLiteral("TLS: %1").arg(reason);
}

MqttLink::MqttLink(const BrokerSettings& settings, const Message& will, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_will(will)
{
    InitLibrary();
    m_keepAlive.setInterval(1000);
    connect(&m_keepAlive, &QTimer::timeout, this, &MqttLink::service);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &MqttLink::attempt);
    m_connectDeadline.setSingleShot(true);
    connect(&m_connectDeadline, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("no answer from %1:%2 within %3 s").arg(m_settings.host).arg(m_settings.port)
                 .arg(ConnectTimeoutMs / 1000));
    });
}

MqttLink::~MqttLink()
{
    dropClient();
}

QString MqttLink::ErrorText(int code)
{
    if (code == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(errno));
    return Phrase(mosquitto_strerror(code));
}

void MqttLink::open()
{
    m_closing = false;
    attempt();
}

void MqttLink::attempt()
{
    dropClient();
    m_client = mosquitto_new(m_settings.clientId.toUtf8().constData(), true, this);
    if (!m_client) {
        fail(QStringLiteral("cannot create an MQTT client: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m_client, [](mosquitto*, void* self, int code) {
        static_cast<MqttLink*>(self)->m_connackCode = code;
    });
    mosquitto_disconnect_callback_set(m_client, [](mosquitto*, void* self, int code) {
        static_cast<MqttLink*>(self)->m_disconnectCode = code;
    });
    mosquitto_publish_callback_set(m_client, [](mosquitto*, void* self, int id) {
        static_cast<MqttLink*>(self)->m_acks.push_back(id);
    });
    mosquitto_message_callback_set(m_client, [](mosquitto*, void* self, const mosquitto_message* message) {
        static_cast<MqttLink*>(self)->m_received.emplace_back(
            QByteArray(message->topic),
            QByteArray(static_cast<const char*>(message->payload), message->payloadlen));
    });
    // libmosquitto logs OpenSSL's errors while the TLS session still exists, and closes it after.
    mosquitto_log_callback_set(m_client, [](mosquitto* client, void* self, int level, const char* text) {
        if (level != MOSQ_LOG_ERR || !QByteArrayView(text).startsWith("OpenSSL Error"))
            return;
        auto* link = static_cast<MqttLink*>(self);
        link->m_tlsLibraryText = QString::fromUtf8(text);
        if (const auto* session = static_cast<const SSL*>(mosquitto_ssl_get(client)))
            link->m_tlsVerifyResult = SSL_get_verify_result(session);
    });
    mosquitto_will_set(m_client, m_will.topic.constData(), int(m_will.payload.size()), m_will.payload.constData(), 1,
                       m_will.retain);
    if (!m_settings.user.isEmpty() || !m_settings.password.isEmpty()) {
        const QByteArray user = m_settings.user.toUtf8(), password = m_settings.password.toUtf8();
        mosquitto_username_pw_set(m_client, m_settings.user.isEmpty() ? nullptr : user.constData(),
                                  m_settings.password.isEmpty() ? nullptr : password.constData());
    }
    if (m_settings.tls) {
        const int code = m_settings.tlsCaFile.isEmpty()
            ? mosquitto_int_option(m_client, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
            : mosquitto_tls_set(m_client, QDir::toNativeSeparators(m_settings.tlsCaFile).toLocal8Bit().constData(),
                                nullptr, nullptr, nullptr, nullptr);
        if (code != MOSQ_ERR_SUCCESS) {
            fail(QStringLiteral("TLS: %1").arg(ErrorText(code)));
            return;
        }
    }
    const int code = mosquitto_connect_async(m_client, m_settings.host.toUtf8().constData(), m_settings.port,
                                             KeepAliveSeconds);
    if (code != MOSQ_ERR_SUCCESS) {
        fail(QStringLiteral("cannot reach %1:%2: %3").arg(m_settings.host).arg(m_settings.port).arg(ErrorText(code)));
        return;
    }
    const int socket = mosquitto_socket(m_client);
    m_readable = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    connect(m_readable, &QSocketNotifier::activated, this, &MqttLink::service);
    m_writable = new QSocketNotifier(socket, QSocketNotifier::Write, this);
    connect(m_writable, &QSocketNotifier::activated, this, &MqttLink::service);
    m_keepAlive.start();
    m_connectDeadline.start(ConnectTimeoutMs);
    watchWrites();
}

void MqttLink::dropClient()
{
    m_connected = false;
    m_keepAlive.stop();
    m_connectDeadline.stop();
    // Notifiers may be the sender of the call under way: disarm now, delete later.
    for (QSocketNotifier** notifier : {&m_readable, &m_writable}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
    if (m_client)
        mosquitto_destroy(m_client);
    m_client = nullptr;
    m_connackCode.reset();
    m_disconnectCode.reset();
    m_tlsVerifyResult = X509_V_OK;
    m_tlsLibraryText.clear();
    m_acks.clear();
    m_received.clear();
}

void MqttLink::fail(const QString& reason)
{
    dropClient();
    if (m_closing) {
        emit closed();
        return;
    }
    m_retry.start(m_retryDelayMs);
    m_retryDelayMs = std::min(2 * m_retryDelayMs, LongestRetryDelayMs);
    emit disconnected(reason);
}

void MqttLink::watchWrites()
{
    if (m_writable && m_client)
        m_writable->setEnabled(mosquitto_want_write(m_client));
}

void MqttLink::service()
{
    if (m_client)
        handleReports(mosquitto_loop(m_client, 0, 1));
}

void MqttLink::handleReports(int code)
{
    // A signal's receiver may publish, close or even end the connection: take the reports first.
    const auto connack = std::exchange(m_connackCode, std::nullopt);
    const auto disconnect = std::exchange(m_disconnectCode, std::nullopt);
    const auto acks = std::exchange(m_acks, {});
    const auto arrived = std::exchange(m_received, {});
    mosquitto* const client = m_client;

    if (connack) {
        if (*connack != 0) {
            fail(QStringLiteral("the broker refused the connection: %1")
                     .arg(Phrase(mosquitto_connack_string(*connack))));
            return;
        }
        m_connectDeadline.stop();
        m_connected = true;
        m_retryDelayMs = 1000;
        subscribeAll();
        emit connected();
    }
    for (int id : acks)
        if (m_client == client)
            emit acknowledged(id);
    for (const auto& [topic, payload] : arrived)
        if (m_client == client)
            emit received(topic, payload);
    if (m_client != client)
        return;
    // The code alone says only "A TLS error occurred" (or "Protocol error"); the log said more.
    if (code != MOSQ_ERR_SUCCESS && (code == MOSQ_ERR_TLS || !m_tlsLibraryText.isEmpty())) {
        fail(QStringLiteral("TLS with %1:%2 failed: %3").arg(m_settings.host).arg(m_settings.port)
                 .arg(TlsProblem(m_tlsVerifyResult, m_tlsLibraryText, m_settings.host)));
        return;
    }
    if (disconnect || code != MOSQ_ERR_SUCCESS) {
        fail(code != MOSQ_ERR_SUCCESS ? QStringLiteral("connection to %1:%2 lost: %3")
                                            .arg(m_settings.host).arg(m_settings.port).arg(ErrorText(code))
                                      : QStringLiteral("the broker ended the connection"));
        return;
    }
    watchWrites();
}

std::optional<int> MqttLink::publish(const Message& message)
{
    if (!m_connected)
        return std::nullopt;
    int id = 0;
    const int code = mosquitto_publish(m_client, &id, message.topic.constData(), int(message.payload.size()),
                                       message.payload.constData(), 1, message.retain);
    if (code != MOSQ_ERR_SUCCESS) {
        // Most likely the connection is going; the next turn of the loop finds out, outside the caller.
        QTimer::singleShot(0, this, &MqttLink::service);
        return std::nullopt;
    }
    watchWrites();
    return id;
}

void MqttLink::subscribe(const QByteArray& topic)
{
    m_subscriptions.push_back(topic);
    if (m_connected) // subscribing again to the others changes nothing
        subscribeAll();
}

void MqttLink::subscribeAll()
{
    for (const QByteArray& topic : m_subscriptions)
        mosquitto_subscribe(m_client, nullptr, topic.constData(), 1);
    watchWrites();
}

void MqttLink::close()
{
    m_closing = true;
    m_retry.stop();
    if (!m_connected) {
        dropClient();
        emit closed();
        return;
    }
    // The goodbye is usually written at once; otherwise the loop writes it when the socket allows.
    m_connectDeadline.start(2000);
    handleReports(mosquitto_disconnect(m_client));
}

} // namespace fleet
