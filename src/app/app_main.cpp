// The service tool: the login window, then the main window on the real serial port or on the
// simulated module.

#include "link/SerialPortTransport.h"
#include "login/CredentialStore.h"
#include "sim/SimulatedTransport.h"
#include "ui/Dialogs.h"
#include "ui/LoginWindow.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <memory>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qxtool"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Service tool for the multi-channel temperature acquisition module."));
    parser.addHelpOption();
    const QCommandLineOption folderOption(QStringLiteral("app-folder"), QStringLiteral("Folder of the settings files (default: the program's folder)."), QStringLiteral("dir"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"), QStringLiteral("Save a picture of the window to this file after start-up, then quit."), QStringLiteral("png"));
    const QCommandLineOption simulateOption(QStringLiteral("simulate"), QStringLiteral("Talk to the simulated module instead of a serial port (every port number reaches it); --simulate=STATEFILE starts it from that state file (docs/simulator.md)."));
    parser.addOptions({folderOption, screenshotOption, simulateOption});
    // The parser knows options that always or never take a value; --simulate takes one optionally.
    QStringList arguments = QCoreApplication::arguments();
    QString stateFile;
    for (QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--simulate="))) {
            stateFile = argument.mid(int(qstrlen("--simulate=")));
            argument = QStringLiteral("--simulate");
        }
    }
    parser.process(arguments);

    const QString appFolder = parser.isSet(folderOption) ? parser.value(folderOption) : QCoreApplication::applicationDirPath();
    std::optional<sim::ModuleState> simulated;
    if (parser.isSet(simulateOption)) {
        std::string error;
        simulated = sim::DefaultState();
        if (!stateFile.isEmpty())
            simulated = sim::LoadStateFile(QFile::encodeName(stateFile).toStdString(), &error);
        if (!simulated) {
            std::fprintf(stderr, "qxtool: %s\n", error.c_str());
            return 2;
        }
    }

    QtDialogs dialogs;
    SystemCredentialStore credentials(appFolder);
    LoginWindow login(dialogs, credentials, appFolder);
    dialogs.setParent(&login);
    std::unique_ptr<MainWindow> window;
    QObject::connect(&login, &LoginWindow::LoggedIn, [&] {
        serial::SerialTransport* transport = nullptr;
        if (simulated)
            transport = new sim::SimulatedTransport(*simulated);
        else
            transport = new serial::SerialPortTransport(QDir(appFolder).filePath(QStringLiteral("ports.map")));
        window = std::make_unique<MainWindow>(transport, dialogs, appFolder);
        dialogs.setParent(window.get());
        window->Load();
        window->state.CurrentUser = login.CurrentUser;
        window->show();
    });

    if (parser.isSet(screenshotOption)) {
        // The window on screen: the first-account dialog at a first start, the login window, or
        // the main window once logged in.
        const QString file = parser.value(screenshotOption);
        QTimer::singleShot(1000, [&window, &login, file] {
            QWidget* shown = QApplication::activeModalWidget();
            if (!shown)
                shown = window ? static_cast<QWidget*>(window.get()) : &login;
            shown->grab().save(file);
            if (auto* dialog = qobject_cast<QDialog*>(shown))
                dialog->reject();
            QCoreApplication::quit();
        });
    }
    if (!login.Load())
        return 0;
    login.show();
    return app.exec();
}
