// The service tool: the login window, then the main window on the real serial port or, with
// --simulate, on the built-in simulated module.

#include "core/BuildInfo.h"
#include "core/Language.h"
#include "core/SettingsFolder.h"
#include "serial/PortTransport.h"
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
#include <QFont>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// The line the main window talks to: the serial port, or the simulated module for any port.
serial::SerialTransport* createTransport(bool simulate, const std::optional<sim::ModuleState>& simulated,
                                         const QString& appFolder)
{
    if (!simulate)
        return new serial::PortTransport(QDir(appFolder).filePath(QStringLiteral("ports.map")));
    return simulated ? new sim::SimulatedTransport(*simulated) : new sim::SimulatedTransport;
}

// The simulated module's state file, read before the login so that a damaged one ends the start
// with its mistake on screen (and on stderr, for scripts): false then. Nothing without a file.
bool LoadSimulatedState(const QString& stateFile, ui::Dialogs& dialogs, std::optional<sim::ModuleState>* state)
{
    if (stateFile.isEmpty())
        return true;
    std::string error;
    *state = sim::LoadStateFile(QFile::encodeName(stateFile).toStdString(), &error);
    if (*state)
        return true;
    std::fprintf(stderr, "qxtool: %s\n", error.c_str());
    dialogs.message(QCoreApplication::translate("qxtool", "模拟模块的状态文件有误，工具无法启动：\n%1").arg(QString::fromLocal8Bit(error)),
                    ui::AppTitle(), ui::MsgIcon::Critical, ui::MsgButtons::Ok);
    return false;
}

// Why settings cannot be saved in the folder, or nothing.
QString FolderProblemText(core::FolderProblem problem, const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(QDir(folder).absolutePath());
    switch (problem) {
    case core::FolderProblem::None:
        break;
    case core::FolderProblem::CannotCreate:
        return QCoreApplication::translate("qxtool", "无法创建设置文件夹 %1，设置将无法保存。").arg(shown);
    case core::FolderProblem::NotWritable:
        return QCoreApplication::translate("qxtool", "设置文件夹 %1 不可写入，设置将无法保存。").arg(shown);
    }
    return {};
}

// Qt's own window-system options, which QApplication takes out of the arguments before the
// program sees them; the first reading, made before there is a QApplication, leaves them out too.
QStringList WithoutWindowSystemOptions(QStringList arguments)
{
    static const QStringList withValue{"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                       "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style", "stylesheet"};
    static const QStringList alone{"reverse", "widgetcount", "nograb", "dograb", "sync"};
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (i == 0 || !argument.startsWith(QLatin1Char('-'))) {
            kept.append(argument);
            continue;
        }
        const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1).section(QLatin1Char('='), 0, 0);
        if (withValue.contains(name) || name.startsWith(QLatin1String("qmljsdebugger"))) {
            if (!argument.contains(QLatin1Char('=')) && !name.startsWith(QLatin1String("qmljsdebugger")))
                ++i;
            continue;
        }
        if (!alone.contains(name))
            kept.append(argument);
    }
    return kept;
}

#ifdef Q_OS_WIN
// The window in Windows' own UI font (Segoe UI; Microsoft YaHei UI on a Chinese Windows), where Qt 6.4
// takes the old "MS Shell Dlg". A family that is not there (wine brings no Tahoma) falls back to a sans
// face that has the Chinese texts and "℃", not to whatever the font list begins with.
void UseSystemUiFont()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return;
    const QString family = QString::fromWCharArray(metrics.lfMessageFont.lfFaceName);
    QFont::insertSubstitutions(family, {QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"),
                                        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
    QFont font = QApplication::font();
    font.setFamilies({family});
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    if (metrics.lfMessageFont.lfHeight < 0 && dpi > 0)
        font.setPointSizeF(-metrics.lfMessageFont.lfHeight * 72.0 / dpi);
    QApplication::setFont(font);
}
#endif

struct ToolOptions {
    QString appFolder;
    QString stateFile;
    QString screenshot;
    bool simulate = false;
    bool demo = false;
    std::optional<core::UiLanguage> language;
};

// Reads the arguments; help, version and mistakes are printed and end the program here.
ToolOptions ParseArguments(QStringList arguments)
{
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
    ToolOptions options;
    for (QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--simulate="))) {
            options.stateFile = argument.mid(int(qstrlen("--simulate=")));
            argument = QStringLiteral("--simulate");
        }
    }
    parser.parse(arguments); // only for the folder named in the help; process() reports mistakes
    options.appFolder = core::ChooseSettingsFolder(parser.value(folderOption), QCoreApplication::applicationDirPath(), core::UserSettingsFolder());
    parser.setApplicationDescription(QStringLiteral("Service tool for the multi-channel temperature acquisition module.\n"
                                                    "Settings folder: %1").arg(QDir::toNativeSeparators(options.appFolder)));
    parser.process(arguments);
    options.language = core::LanguageForLocale(QLocale::system().uiLanguages());
    if (parser.isSet(langOption)) {
        options.language = core::ParseLanguage(parser.value(langOption));
        if (!options.language) {
            std::fprintf(stderr, "qxtool: --lang takes zh (Chinese) or en (English), not \"%s\".\n", qPrintable(parser.value(langOption)));
            std::exit(1);
        }
    }
    options.screenshot = parser.value(screenshotOption);
    // The demonstration never reaches a real module, so it needs no login.
    options.demo = parser.isSet(demoOption);
    options.simulate = options.demo || parser.isSet(simulateOption);
    return options;
}

} // namespace

int main(int argc, char* argv[])
{
    // Help, version and mistakes are answered before the window system is touched, so they work
    // over ssh and on a server without a display.
    ToolOptions options;
    {
        const QCoreApplication beforeTheWindows(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("qxtool"));
        QCoreApplication::setApplicationVersion(QStringLiteral(QX_VERSION));
        options = ParseArguments(WithoutWindowSystemOptions(QCoreApplication::arguments()));
    }
    QApplication app(argc, argv);
#ifdef Q_OS_WIN
    UseSystemUiFont();
#endif
    QApplication::setApplicationName(QStringLiteral("qxtool"));
    QApplication::setApplicationVersion(QStringLiteral(QX_VERSION));
    const QString& appFolder = options.appFolder;
    const bool demo = options.demo;
    const bool simulate = options.simulate;
    // Before any text of a window is made: each is translated as it is made, Qt's own as well, and
    // dates and numbers take the window's language too.
    const std::unique_ptr<QTranslator> translator = core::LoadTranslator(*options.language);
    if (translator)
        QCoreApplication::installTranslator(translator.get());
    const auto qtTranslators = core::LoadQtTranslators(*options.language, core::QtTranslationFolders());
    for (const auto& qtTranslator : qtTranslators)
        QCoreApplication::installTranslator(qtTranslator.get());
    QLocale::setDefault(core::LocaleFor(*options.language, QLocale::system()));

    const QString folderProblem = FolderProblemText(core::PrepareSettingsFolder(appFolder), appFolder);
    ui::QtDialogs dialogs;
    login::SystemCredentialStore credentials(appFolder);
    ui::LoginWindow login(dialogs, credentials, appFolder);
    dialogs.setParent(&login);
    std::unique_ptr<window::ToolWindow> window;
    std::optional<sim::ModuleState> simulated;
    auto openMainWindow = [&] {
        window = std::make_unique<window::ToolWindow>(createTransport(simulate, simulated, appFolder), dialogs, appFolder);
        dialogs.setParent(&window->view());
        window->Load();
        window->state().CurrentUser = login.CurrentUser;
        window->view().show();
    };
    QObject::connect(&login, &ui::LoginWindow::LoggedIn, openMainWindow);

    if (!options.screenshot.isEmpty()) {
        // The window on screen: the first-account dialog at a first start, the login window, or
        // the main window once logged in.
        const QString file = options.screenshot;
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
    if (!LoadSimulatedState(options.stateFile, dialogs, &simulated))
        return 2;
    // Over the first window, which opens all the same: settings then last for this run only.
    if (!folderProblem.isEmpty())
        QTimer::singleShot(0, [&dialogs, folderProblem] { ui::ShowAppMessage(dialogs, folderProblem); });
    if (demo) {
        openMainWindow();
        window->view().SSTab1->setCurrentIndex(0);
        if (options.screenshot.isEmpty())
            QTimer::singleShot(500, &window->view(), [&window] { window->view().cmdOnceDo1->click(); });
        return app.exec();
    }
    if (!login.Load())
        return 0;
    login.show();
    return app.exec();
}
