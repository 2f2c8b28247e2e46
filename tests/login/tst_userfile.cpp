#include "login/UserFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray Records(int count, const char* prefix = "user")
{
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data += QStringLiteral("\"%1%2\",\"pw%2\"\r\n").arg(QString::fromLatin1(prefix)).arg(i).toUtf8();
    return data;
}

} // namespace

class TestUserFile : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    QString write(const QString& name, const QByteArray& content) const
    {
        QFile file(path(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        return path(name);
    }

private slots:
    // Whatever a technician types comes back exactly, and the records around it are untouched,
    // whether the file is written whole or appended to.
    void awkwardTextReadsBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("commas") << "a,b" << ",pw,";
        QTest::newRow("quotes") << "\"quoted\"" << "p\"w\"\"";
        QTest::newRow("spaces") << "  two words  " << " ";
        QTest::newRow("chinese") << "技术员张三" << "密码，中文";
        QTest::newRow("line ends") << "a\r\nb" << "\n";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("1000 characters") << QString(1000, QChar(0x6E29)) << QString(1000, QLatin1Char('"'));
        QTest::newRow("hash form") << "admin" << "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA";
    }
    void awkwardTextReadsBack()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        const login::UserRecord before{QStringLiteral("first"), QStringLiteral("1")};
        const login::UserRecord record{name, password};
        const login::UserRecord after{QStringLiteral("last"), QStringLiteral("2")};

        const QString whole = path(QStringLiteral("whole.set"));
        QVERIFY(login::WriteUserRecords(whole, {before, record, after}));
        const QString appended = path(QStringLiteral("appended.set"));
        QFile::remove(appended);
        for (const login::UserRecord& r : {before, record, after})
            QVERIFY(login::AppendUserRecord(appended, r));

        for (const QString& file : {whole, appended}) {
            const std::vector<login::UserRecord> records = login::ReadUserRecords(file);
            QCOMPARE(records.size(), std::size_t(3));
            QCOMPARE(records[0].name, before.name);
            QCOMPARE(records[1].name, name);
            QCOMPARE(records[1].password, password);
            QCOMPARE(records[2].name, after.name);
            QCOMPARE(records[2].password, after.password);
        }
    }

    void atMost101Records_data()
    {
        QTest::addColumn<int>("inFile");
        QTest::addColumn<int>("read");
        QTest::addColumn<bool>("moreThanMax");
        QTest::newRow("101") << 101 << 101 << false;
        QTest::newRow("102") << 102 << 101 << true;
        QTest::newRow("500") << 500 << 101 << true;
        QTest::newRow("3") << 3 << 3 << false;
    }
    void atMost101Records()
    {
        QFETCH(int, inFile);
        QFETCH(int, read);
        QFETCH(bool, moreThanMax);
        const QString file = write(QStringLiteral("login.set"), Records(inFile));
        login::UserFileReport report;
        login::UserTable names;
        login::UserTable passwords;
        names.fill(QStringLiteral("held"));
        login::ReadUserList(file, names, passwords, &report);
        QCOMPARE(report.moreThanMax, moreThanMax);
        QVERIFY(!report.unreadable);
        QCOMPARE(names[read - 1], QStringLiteral("user%1").arg(read - 1));
        QCOMPARE(passwords[read - 1], QStringLiteral("pw%1").arg(read - 1));
        // Entries above the last record keep what they held.
        if (read < int(login::MaxUserRecords))
            QCOMPARE(names[read], QStringLiteral("held"));
    }

    // A file that ends inside a record: that record is ignored, and a record appended afterwards
    // is read back whole and last, with the earlier records intact.
    void cutOffRecord_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("whole");
        QTest::newRow("lone field") << QByteArray("\"a\",\"1\"\r\n\"b\"") << 1;
        QTest::newRow("open quote") << QByteArray("\"a\",\"1\"\r\n\"b\",\"2") << 1;
        QTest::newRow("open quote in name") << QByteArray("\"a\",\"1\"\r\n\"b") << 1;
        QTest::newRow("only a fragment") << QByteArray("\"a") << 0;
        QTest::newRow("no line end") << QByteArray("\"a\",\"1\"\r\n\"b\",\"2\"") << 2;
        QTest::newRow("unquoted, no line end") << QByteArray("\"a\",\"1\"\r\nb,2") << 2;
        QTest::newRow("empty") << QByteArray() << 0;
    }
    void cutOffRecord()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, whole);
        const QString file = write(QStringLiteral("startlogin.set"), content);
        QCOMPARE(int(login::ReadUserRecords(file).size()), whole);

        QVERIFY(login::AppendUserRecord(file, {QStringLiteral("new"), QString()}));
        const std::vector<login::UserRecord> records = login::ReadUserRecords(file);
        QCOMPARE(int(records.size()), whole + 1);
        if (whole > 0)
            QCOMPARE(records[0].name, QStringLiteral("a"));
        QCOMPARE(records.back().name, QStringLiteral("new"));
        QCOMPARE(records.back().password, QString());
        QCOMPARE(login::ReadLastUserRecord(file)->name, QStringLiteral("new"));
    }

    void lastRecordOfALongFile()
    {
        const QString file = write(QStringLiteral("startlogin.set"), Records(500) + "\"cut");
        const auto last = login::ReadLastUserRecord(file);
        QVERIFY(last);
        QCOMPARE(last->name, QStringLiteral("user499"));
        QVERIFY(!login::ReadLastUserRecord(write(QStringLiteral("empty.set"), {})));
    }

    void missingOrUnreadable()
    {
        login::UserFileReport missing;
        QVERIFY(login::ReadUserRecords(path(QStringLiteral("nothing.set")), &missing).empty());
        QVERIFY(!missing.unreadable);

        // A folder where the file should be cannot be read or appended to, even by root.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.set")));
        login::UserFileReport unreadable;
        QVERIFY(!login::ReadLastUserRecord(path(QStringLiteral("folder.set")), &unreadable));
        QVERIFY(unreadable.unreadable);
        QString error;
        QVERIFY(!login::AppendUserRecord(path(QStringLiteral("folder.set")), {QStringLiteral("a"), QString()}, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUserFile)
#include "tst_userfile.moc"
