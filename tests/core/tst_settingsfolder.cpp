#include "core/BuildInfo.h"
#include "core/SettingsFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// A folder in which nobody, root included, can create a file.
const QString Unwritable = QStringLiteral("/proc/self");

} // namespace

class TestSettingsFolder : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (!QFileInfo(Unwritable).isDir())
            QSKIP("needs /proc");
        m_temp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temp->isValid());
        m_user = m_temp->filePath(QStringLiteral("config/qxtool"));
    }

    void choice_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expected"); // "program", "user" or the given folder
        QTest::newRow("writable program folder") << QString() << QStringLiteral("<temp>") << QStringLiteral("program");
        QTest::newRow("read-only program folder") << QString() << Unwritable << QStringLiteral("user");
        QTest::newRow("installed program") << QString() << QStringLiteral(QX_INSTALLED_PROGRAM_FOLDER) << QStringLiteral("user");
        QTest::newRow("--app-folder over a writable program folder") << QStringLiteral("/some/where") << QStringLiteral("<temp>") << QStringLiteral("/some/where");
        QTest::newRow("--app-folder over a read-only one") << QStringLiteral("/some/where") << Unwritable << QStringLiteral("/some/where");
    }

    void choice()
    {
        QFETCH(QString, given);
        QFETCH(QString, program);
        QFETCH(QString, expected);
        if (program == QLatin1String("<temp>"))
            program = m_temp->path();
        if (program == QLatin1String(QX_INSTALLED_PROGRAM_FOLDER) && !QFileInfo(program).isDir())
            QSKIP("the install folder does not exist here");
        const QString wanted = expected == QLatin1String("program") ? program : expected == QLatin1String("user") ? m_user : expected;

        QCOMPARE(core::ChooseSettingsFolder(given, program, m_user), wanted);
        // Choosing creates nothing, so --help leaves no folder behind.
        QVERIFY(!QFileInfo::exists(m_user));
        QVERIFY(QDir(m_temp->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void preparing()
    {
        // The user's folder is made on first use, with its parents.
        QCOMPARE(core::PrepareSettingsFolder(m_user), core::FolderProblem::None);
        QVERIFY(QFileInfo(m_user).isDir());
        QVERIFY(QDir(m_user).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QCOMPARE(core::PrepareSettingsFolder(m_user), core::FolderProblem::None);

        // A home that is read-only, or a name taken by a file.
        QCOMPARE(core::PrepareSettingsFolder(Unwritable + QStringLiteral("/config/qxtool")), core::FolderProblem::CannotCreate);
        QFile file(m_temp->filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(core::PrepareSettingsFolder(file.fileName() + QStringLiteral("/qxtool")), core::FolderProblem::CannotCreate);
        QCOMPARE(core::PrepareSettingsFolder(Unwritable), core::FolderProblem::NotWritable);
    }

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_user;
};

QTEST_GUILESS_MAIN(TestSettingsFolder)
#include "tst_settingsfolder.moc"
