// The three programs as a user starts them: version, help and the language option; the sample
// files the package ships.

#include "core/BuildInfo.h"
#include "core/SettingsFolder.h"
#include "sensors/ImportFile.h"
#include "serial/PortMap.h"
#include "sim/ModuleState.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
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
    // Windows' C runtime ends the lines of stdout with CR LF.
    return QString::fromUtf8(process.readAllStandardOutput()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

class TestPrograms : public QObject {
    Q_OBJECT
    const QTemporaryDir m_dir;
    const QString m_typo = m_dir.filePath("limits.ini");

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
        QVERIFY(Run(QStringLiteral("qxcli"), {"--help"}).contains(core::UserSettingsFolder()));
    }

    // --lang chooses the window's language; any other value than zh or en is refused before a window opens.
    void languageOption()
    {
        QVERIFY(Run(QStringLiteral("qxtool"), {"--help"}).contains("--lang <zh|en>"));
        QProcess process;
        process.start(QDir(ProgramFolder()).filePath("qxtool"), {"--lang", "fr"});
        QVERIFY(process.waitForFinished(30'000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString error = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(error.contains("--lang") && error.contains("zh") && error.contains("en") && error.contains("\"fr\""), qPrintable(error));
    }

    // Over ssh or on a server there is no display: help, version and mistakes still print.
    void withoutADisplay_data()
    {
        QFile typo(m_typo);
        QVERIFY(typo.open(QIODevice::WriteOnly) && typo.write("[defaults]\nhihg=30\n") > 0);
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("printed");
        for (const char* name : {"qxtool", "qxcli", "qxsim"}) {
            const QString program = QString::fromLatin1(name);
            QTest::addRow("%s help", name) << program << QStringList{"--help"} << 0 << "--version";
            QTest::addRow("%s version", name) << program << QStringList{"--version"} << 0 << QStringLiteral(QX_VERSION);
        }
        QTest::newRow("qxtool unknown option") << "qxtool" << QStringList{"--bogus"} << 1 << "bogus";
        QTest::newRow("qxtool language") << "qxtool" << QStringList{"--lang", "fr"} << 1 << "\"fr\"";
        QTest::newRow("qxtool window-system option") << "qxtool" << QStringList{"-platform", "xcb", "--version"} << 0 << QStringLiteral(QX_VERSION);
        QTest::newRow("qxsim unknown option") << "qxsim" << QStringList{"--bogus"} << 1 << "bogus";
        // The report is drawn by qxreport, which qxcli runs: on the offscreen platform, whatever the environment.
        QTest::newRow("qxcli report help") << "qxcli" << QStringList{"report", "--help"} << 0 << "--at";
        QTest::newRow("qxcli report without a log") << "qxcli" << QStringList{"report", "-o", "report.pdf"} << 2 << "--log";
        QTest::newRow("qxcli report of a missing log") << "qxcli" << QStringList{"report", "--log", "/nonexistent/log.csv", "-o", "report.pdf"}
                                                      << 3 << "cannot read /nonexistent/log.csv";
        // The companion's messages stay English whatever the report's language.
        QTest::newRow("qxcli report, Chinese, with a limits typo")
            << "qxcli" << QStringList{"report", "--log", "log.csv", "--limits", m_typo, "--lang", "zh", "-o", "report.pdf"}
            << 3 << m_typo + ": line 2: [defaults] has no key hihg";
        QTest::newRow("qxcli report of an unknown kind") << "qxcli" << QStringList{"report", "--log", "log.csv", "-o", "report.doc"}
                                                       << 2 << "report.doc";
    }
    void withoutADisplay()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, printed);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(variable));
        process.setProcessEnvironment(environment);
        process.start(QDir(ProgramFolder()).filePath(program), arguments);
        QVERIFY(process.waitForFinished(30'000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == exitCode, qPrintable(output));
        QVERIFY2(output.contains(printed), qPrintable(output));
        QVERIFY2(!output.contains("display"), qPrintable(output));
    }

    // A damaged state file for the simulated module ends the start before the login, with a message
    // box (pictured by --screenshot, which then closes it), the mistake on stderr and a status not 0.
    void damagedStateFileStopsBeforeTheLogin()
    {
        const QTemporaryDir dir;
        const QString state = dir.filePath("state.txt");
        QFile file(state);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("address 1\nchannel 11 sensors 4\n") > 0);
        file.close();
        const QString picture = dir.filePath("start.png");
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.start(QDir(ProgramFolder()).filePath("qxtool"),
                      {"--app-folder", dir.filePath("settings"), "--simulate=" + state, "--screenshot", picture, "--lang", "zh"});
        QVERIFY(process.waitForFinished(30'000));
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 2, qPrintable(errors));
        QVERIFY2(errors.contains(state + ": line 2"), qPrintable(errors));
        const QImage box(picture);
        QVERIFY(!box.isNull());
        // A message box, not the login window or the first-account dialog behind it.
        QVERIFY2(box.width() < 700 && box.height() < 400, qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
    }

    // The companion and the simulator run on servers: they load no window-system library.
    void commandLineProgramsLoadNoWindowSystem_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("qxcli") << "qxcli";
        QTest::newRow("qxsim") << "qxsim";
    }
    void commandLineProgramsLoadNoWindowSystem()
    {
        QFETCH(QString, program);
        if (QStandardPaths::findExecutable(QStringLiteral("ldd")).isEmpty())
            QSKIP("ldd is not on this system");
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {QDir(ProgramFolder()).filePath(program)});
        QVERIFY(ldd.waitForFinished(30'000));
        const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
        QVERIFY2(libraries.contains("libQt6Core"), qPrintable(libraries));
        for (const char* module : {"libQt6Gui", "libQt6Widgets", "libQt6Charts", "libQt6OpenGL", "libGL"})
            QVERIFY2(!libraries.contains(QString::fromLatin1(module)), qPrintable(module + (": " + libraries)));
    }

    void samplesAreRead()
    {
        const QDir examples(QStringLiteral(SOURCE_DIR "/examples"));
        std::string error;
        const auto state = sim::LoadStateFile(examples.filePath("state.txt").toStdString(), &error);
        QVERIFY2(state, error.c_str());
        QCOMPARE(state->address, std::uint8_t(12));

        QFile serials(examples.filePath("serials.txt"));
        QVERIFY(serials.open(QIODevice::ReadOnly));
        const sensors::ImportReading reading = sensors::ReadImportFile(&serials);
        QCOMPARE(reading.fault, sensors::ImportFault::None);
        QCOMPARE(reading.entries.size(), 4);
        for (const sensors::ImportedEntry& entry : reading.entries)
            QCOMPARE(entry.mark, sensors::EntryMark::Valid);

        const auto ports = serial::ReadPortMap(examples.filePath("ports.map"));
        QVERIFY(ports && ports->problem.isEmpty());
        QCOMPARE(ports->ports.size(), std::size_t(3));
    }
};

QTEST_GUILESS_MAIN(TestPrograms)
#include "tst_programs.moc"
