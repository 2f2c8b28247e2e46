// The service tool: the login window, then the main window on the real serial port or, with
// --simulate, on the built-in simulated module.

#include "core/BuildInfo.h"
#include "core/Language.h"
#include "core/SettingsFolder.h"
#include "link/PortTransport.h"
#include "login/CredentialStore.h"
#include "sim/SimulatedTransport.h"
#include "ui/Dialogs.h"
#include "ui/LoginWindow.h"
#include "ui/MainWindow.h"
#include "window/ToolWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <memory>

namespace {

// The line the main window talks to: the serial port, or the simulated module for any port.
serial::SerialTransport* createTransport(bool simulate, const QString& stateFile, const QString& appFolder)
{
    if (!simulate)
        return new serial::PortTransport(QDir(appFolder).filePath(QStringLiteral("ports.map")));
    if (stateFile.isEmpty())
        return new sim::SimulatedTransport;
    std::string error;
    const auto state = sim::LoadStateFile(QFile::encodeName(stateFile).toStdString(), &error);
    if (!state) {
        std::fprintf(stderr, "qxtool: %s\n", error.c_str());
        std::exit(2);
    }
    return new sim::SimulatedTransport(*state);
}

// Why settings cannot be saved in the folder, or nothing.
QString FolderProblemText(FolderProblem problem, const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(QDir(folder).absolutePath());
    switch (problem) {
    case FolderProblem::None:
        break;
    case FolderProblem::CannotCreate:
        return QCoreApplication::translate("qxtool", "无法创建设置文件夹 %1，设置将无法保存。").arg(shown);
    case FolderProblem::NotWritable:
        return QCoreApplication::translate("qxtool", "设置文件夹 %1 不可写入，设置将无法保存。").arg(shown);
    }
    return {};
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qxtool"));
    QApplication::setApplicationVersion(QStringLiteral(QX_VERSION));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption folderOption(QStringLiteral("app-folder"), QStringLiteral("Folder of the settings files (default: the program's folder when it may be written and the program is not the installed one, else the user's configuration folder)."), QStringLiteral("dir"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"), QStringLiteral("Save a picture of the window to this file after start-up, then quit."), QStringLiteral("png"));
    const QCommandLineOption simulateOption(QStringLiteral("simulate"), QStringLiteral("Talk to the simulated module instead of a serial port (every port number reaches it); --simulate=STATEFILE starts it from that state file (docs/simulator.md)."));
    const QCommandLineOption demoOption(QStringLiteral("demo"), QStringLiteral("Demonstration on the simulated module: no login, the data tab, one read of all channels."));
    const QCommandLineOption langOption(QStringLiteral("lang"), QStringLiteral("Language of the window: zh (Chinese) or en (English). Default: Chinese when the system's language is Chinese or not set (C/POSIX locale), else English."), QStringLiteral("zh|en"));
    parser.addOptions({folderOption, screenshotOption, simulateOption, demoOption, langOption});
    // The parser knows options that always or never take a value; --simulate takes one optionally.
    QStringList arguments = QCoreApplication::arguments();
    QString stateFile;
    for (QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--simulate="))) {
            stateFile = argument.mid(int(qstrlen("--simulate=")));
            argument = QStringLiteral("--simulate");
        }
    }
    parser.parse(arguments); // only for the folder named in the help; process() reports mistakes
    const QString appFolder = ChooseSettingsFolder(parser.value(folderOption), QCoreApplication::applicationDirPath(), UserSettingsFolder());
    parser.setApplicationDescription(QStringLiteral("Service tool for the multi-channel temperature acquisition module.\n"
                                                    "Settings folder: %1").arg(QDir::toNativeSeparators(appFolder)));
    parser.process(arguments);
    std::optional<UiLanguage> language = LanguageForLocale(QLocale::system().uiLanguages());
    if (parser.isSet(langOption)) {
        language = ParseLanguage(parser.value(langOption));
        if (!language) {
            std::fprintf(stderr, "qxtool: --lang takes zh (Chinese) or en (English), not \"%s\".\n", qPrintable(parser.value(langOption)));
            return 1;
        }
    }
    // Before any text of a window is made: each is translated as it is made.
    const std::unique_ptr<QTranslator> translator = LoadTranslator(*language);
    if (translator)
        QCoreApplication::installTranslator(translator.get());
    // The demonstration never reaches a real module, so it needs no login.
    const bool demo = parser.isSet(demoOption);
    const bool simulate = demo || parser.isSet(simulateOption);

    const QString folderProblem = FolderProblemText(PrepareSettingsFolder(appFolder), appFolder);
    QtDialogs dialogs;
    SystemCredentialStore credentials(appFolder);
    LoginWindow login(dialogs, credentials, appFolder);
    dialogs.setParent(&login);
    std::unique_ptr<ToolWindow> window;
    auto openMainWindow = [&] {
        window = std::make_unique<ToolWindow>(createTransport(simulate, stateFile, appFolder), dialogs, appFolder);
        dialogs.setParent(&window->view());
        window->Load();
        window->state().CurrentUser = login.CurrentUser;
        window->view().show();
    };
    QObject::connect(&login, &LoginWindow::LoggedIn, openMainWindow);

    if (parser.isSet(screenshotOption)) {
        // The window on screen: the first-account dialog at a first start, the login window, or
        // the main window once logged in.
        const QString file = parser.value(screenshotOption);
        QTimer::singleShot(1000, [&window, &login, file, demo] {
            if (demo && window) {
                window->view().SSTab1->setCurrentIndex(0);
                window->view().cmdOnceDo1->click(); // returns once every channel has been read
            }
            QWidget* shown = QApplication::activeModalWidget();
            if (!shown)
                shown = window ? static_cast<QWidget*>(&window->view()) : &login;
            shown->grab().save(file);
            if (auto* dialog = qobject_cast<QDialog*>(shown))
                dialog->reject();
            QCoreApplication::quit();
        });
    }
    // Over the first window, which opens all the same: settings then last for this run only.
    if (!folderProblem.isEmpty())
        QTimer::singleShot(0, [&dialogs, folderProblem] { ShowAppMessage(dialogs, folderProblem); });
    if (demo) {
        openMainWindow();
        window->view().SSTab1->setCurrentIndex(0);
        if (!parser.isSet(screenshotOption))
            QTimer::singleShot(500, &window->view(), [&window] { window->view().cmdOnceDo1->click(); });
        return app.exec();
    }
    if (!login.Load())
        return 0;
    login.show();
    return app.exec();
}
