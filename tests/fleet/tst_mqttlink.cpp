// What the monitor says when the TLS handshake with the broker fails: the certificate check's result
// or OpenSSL's error text, as libmosquitto leaves them, turned into the problem to mend.

#include "fleet/MqttLink.h"

#include <openssl/x509_vfy.h>

#include <QtTest>

using namespace fleet;

// Table-driven check of TlsProblem: each row pairs a verify result and a library text with the
// exact sentence expected, and Qt Test runs the test slot once per row of the _data slot that
// shares its name. No broker or connection is involved, since both inputs are passed in as plain
// values.
class TestMqttLink : public QObject {
    Q_OBJECT
private slots:
    void namesTheTlsProblem_data()
    {
        // The X509_V_* constants are ints, so the rows cast them to long: a streamed value must
        // have exactly its column's type.
        QTest::addColumn<long>("verifyResult");
        QTest::addColumn<QString>("libraryText");
        QTest::addColumn<QString>("problem");

        // The same text for every failed check, so only the verify result can tell those rows
        // apart.
        const QString verifyFailed = "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed";
        const QString unknownCa = "the broker's certificate is not signed by a known CA (tls_ca)";
        QTest::newRow("issuer unknown") << long(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY) << verifyFailed << unknownCa;
        QTest::newRow("self-signed") << long(X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT) << verifyFailed << unknownCa;
        QTest::newRow("self-signed root") << long(X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN) << verifyFailed << unknownCa;
        QTest::newRow("host name mismatch") << long(X509_V_ERR_HOSTNAME_MISMATCH) << verifyFailed
                                            << "the broker's certificate is not made out to broker.example (host)";
        QTest::newRow("IP address mismatch") << long(X509_V_ERR_IP_ADDRESS_MISMATCH) << verifyFailed
                                             << "the broker's certificate is not made out to broker.example (host)";
        QTest::newRow("expired") << long(X509_V_ERR_CERT_HAS_EXPIRED) << verifyFailed
                                 << "the broker's certificate has expired";
        QTest::newRow("not yet valid") << long(X509_V_ERR_CERT_NOT_YET_VALID) << verifyFailed
                                       << "the broker's certificate is not valid yet (is the clock right?)";
        // "certificate revoked" is not in the library text, so these words have to come from the
        // code itself.
        QTest::newRow("revoked, in OpenSSL's words") << long(X509_V_ERR_CERT_REVOKED) << verifyFailed
                                                     << "the broker's certificate is refused: certificate revoked";
        // X509_V_OK reports no certificate fault, which leaves the library text to decide from
        // here on.
        QTest::newRow("plain MQTT on the port") << long(X509_V_OK)
                                                << "OpenSSL Error[0]: error:0A00010B:SSL routines::wrong version number"
                                                << "the broker does not speak TLS on this port";
        // Only what follows the last colon is kept, behind "TLS: "; the error number and "SSL
        // routines" go.
        QTest::newRow("other handshake failure") << long(X509_V_OK)
                                                 << "OpenSSL Error[0]: error:0A000410:SSL routines::sslv3 alert handshake failure"
                                                 << "TLS: sslv3 alert handshake failure";
        // Neither source says anything, yet the result must not be empty.
        QTest::newRow("nothing logged") << long(X509_V_OK) << QString() << "the TLS handshake failed";
    }
    void namesTheTlsProblem()
    {
        QFETCH(long, verifyResult);
        QFETCH(QString, libraryText);
        QFETCH(QString, problem);
        // The host passed here is the one the two mismatch rows expect to read back.
        QCOMPARE(TlsProblem(verifyResult, libraryText, "broker.example"), problem);
    }
};

QTEST_GUILESS_MAIN(TestMqttLink)
#include "tst_mqttlink.moc"
