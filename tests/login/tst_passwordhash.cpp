#include "login/PasswordHash.h"

#include <QtTest>

class TestPasswordHash : public QObject {
    Q_OBJECT
private slots:
    void hashVerifies()
    {
        const QString password = QStringLiteral("Geheim, \"秘密\" 42");
        const std::optional<QString> hash = login::HashPassword(password);
        QVERIFY(hash);
        QVERIFY(hash->startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(login::IsPasswordHash(*hash));
        QVERIFY(!hash->contains(password));
        // Salted: the same password never gives the same field twice.
        QCOMPARE_NE(*login::HashPassword(password), *hash);

        QVERIFY(login::PasswordMatches(password, *hash));
        QVERIFY(!login::PasswordMatches(QStringLiteral("geheim, \"秘密\" 42"), *hash));
        QVERIFY(!login::PasswordMatches(password + QLatin1Char(' '), *hash));
        QVERIFY(!login::PasswordMatches(QString(), *hash));
        // Whoever has read login.set cannot log in by typing the hash.
        QVERIFY(!login::PasswordMatches(*hash, *hash));
        QVERIFY(!login::PasswordMatches(password, hash->left(hash->size() - 2)));
    }

    // Plain fields written by hand are compared exactly.
    void plainComparison_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << "pw1" << "pw1" << true;
        QTest::newRow("case") << "PW1" << "pw1" << false;
        QTest::newRow("prefix") << "pw" << "pw1" << false;
        QTest::newRow("longer") << "pw12" << "pw1" << false;
        QTest::newRow("both empty") << "" << "" << true;
        QTest::newRow("empty typed") << "" << "pw1" << false;
        QTest::newRow("trailing nul") << "a" << QString("a") + QChar(0) << false;
        QTest::newRow("chinese") << "密码" << "密码" << true;
        QTest::newRow("long, last differs") << QString(5000, 'x') + "a" << QString(5000, 'x') + "b" << false;
        QTest::newRow("long, same") << QString(5000, 'x') << QString(5000, 'x') << true;
    }
    void plainComparison()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, equal);
        QCOMPARE(login::SecretEquals(typed, stored), equal);
        QCOMPARE(login::SecretEquals(stored, typed), equal);
        QCOMPARE(login::PasswordMatches(typed, stored), equal);
    }

    // A stored hash states its own costs; one above ours is refused before any hashing, so a
    // hand-edited file cannot hold the window for seconds or exhaust the memory.
    void storedCosts_data()
    {
        QTest::addColumn<QString>("costs");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("ours") << "m=65536,t=2,p=1" << true;
        QTest::newRow("cheaper") << "m=8,t=1,p=1" << true;
        QTest::newRow("4 GiB") << "m=4194304,t=1,p=1" << false;
        QTest::newRow("one KiB more") << "m=65537,t=2,p=1" << false;
        QTest::newRow("endless passes") << "m=8,t=4294967295,p=1" << false;
        QTest::newRow("past 64 bits") << "m=99999999999999999999,t=1,p=1" << false;
        QTest::newRow("lanes") << "m=65536,t=2,p=4" << false;
        QTest::newRow("reordered") << "t=2,m=65536,p=1" << false;
        QTest::newRow("no costs") << "" << false;
    }
    void storedCosts()
    {
        QFETCH(QString, costs);
        QFETCH(bool, allowed);
        const QString stored = QStringLiteral("$argon2id$v=19$%1$c29tZXNhbHRzb21lc2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g").arg(costs);
        QCOMPARE(login::HashCostsAllowed(stored), allowed);
        if (!allowed) {
            QVERIFY(!login::PasswordMatches(QStringLiteral("pw"), stored));
        }
        // What the program writes always passes.
        QVERIFY(login::HashCostsAllowed(*login::HashPassword(QStringLiteral("pw"))));
    }
};

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
