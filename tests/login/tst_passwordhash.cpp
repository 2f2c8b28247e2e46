#include "login/PasswordHash.h"

#include <QtTest>

class TestPasswordHash : public QObject {
    Q_OBJECT
private slots:
    void hashVerifies()
    {
        const QString password = QStringLiteral("Geheim, \"秘密\" 42");
        const std::optional<QString> hash = HashPassword(password);
        QVERIFY(hash);
        QVERIFY(hash->startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(IsPasswordHash(*hash));
        QVERIFY(!hash->contains(password));
        // Salted: the same password never gives the same field twice.
        QCOMPARE_NE(*HashPassword(password), *hash);

        QVERIFY(PasswordMatches(password, *hash));
        QVERIFY(!PasswordMatches(QStringLiteral("geheim, \"秘密\" 42"), *hash));
        QVERIFY(!PasswordMatches(password + QLatin1Char(' '), *hash));
        QVERIFY(!PasswordMatches(QString(), *hash));
        // Whoever has read login.set cannot log in by typing the hash.
        QVERIFY(!PasswordMatches(*hash, *hash));
        QVERIFY(!PasswordMatches(password, hash->left(hash->size() - 2)));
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
        QCOMPARE(SecretEquals(typed, stored), equal);
        QCOMPARE(SecretEquals(stored, typed), equal);
        QCOMPARE(PasswordMatches(typed, stored), equal);
    }
};

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
