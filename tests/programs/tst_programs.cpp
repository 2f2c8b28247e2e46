// The three programs as a user starts them: version and help.

#include "core/BuildInfo.h"
#include "core/SettingsFolder.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The programs are built beside qxsim.
QString ProgramFolder()
{
    return QFileInfo(qEnvironmentVariable("QXTOOL_SIM")).absolutePath();
}

// Standard output of a run that succeeded; empty otherwise.
QString Run(const QString& name, const QStringList& arguments)
{
    QProcess process;
    process.start(QDir(ProgramFolder()).filePath(name), arguments);
    if (!process.waitForFinished(30'000))
        process.kill();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestPrograms : public QObject {
    Q_OBJECT
private slots:
    void version_data()
    {
        QTest::addColumn<QString>("program");
        for (const char* name : {"qxtool", "qxcli", "qxsim"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void version()
    {
        QFETCH(QString, program);
        QCOMPARE(Run(program, {"--version"}).trimmed(), program + QStringLiteral(" " QX_VERSION));
    }

    // The help names the folder the settings are kept in, and asking creates nothing.
    void helpNamesTheSettingsFolder()
    {
        QTemporaryDir given;
        const QString folder = given.filePath(QStringLiteral("settings"));
        QVERIFY(Run(QStringLiteral("qxtool"), {"--app-folder", folder, "--help"}).contains(QDir::toNativeSeparators(folder)));
        QVERIFY(!QFileInfo::exists(folder));
        // The build folder may be written, so a build keeps its settings beside the program.
        QVERIFY(Run(QStringLiteral("qxtool"), {"--help"}).contains("Settings folder: " + QDir::toNativeSeparators(ProgramFolder()) + '\n'));
        QVERIFY(Run(QStringLiteral("qxcli"), {"--help"}).contains(UserSettingsFolder()));
    }
};

QTEST_GUILESS_MAIN(TestPrograms)
#include "tst_programs.moc"
