// The service tool: the login window, then the main window on the real serial port.

#include "link/SerialPortTransport.h"
#include "login/CredentialStore.h"
#include "ui/Dialogs.h"
#include "ui/LoginWindow.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <memory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qxtool"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Service tool for the multi-channel temperature acquisition module."));
    parser.addHelpOption();
    const QCommandLineOption folderOption(QStringLiteral("app-folder"), QStringLiteral("Folder of the settings files (default: the program's folder)."), QStringLiteral("dir"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"), QStringLiteral("Save a picture of the window to this file after start-up, then quit."), QStringLiteral("png"));
    parser.addOptions({folderOption, screenshotOption});
    parser.process(app);

    const QString appFolder = parser.isSet(folderOption) ? parser.value(folderOption) : QCoreApplication::applicationDirPath();
    QtDialogs dialogs;
    SystemCredentialStore credentials(appFolder);
    LoginWindow login(dialogs, credentials, appFolder);
    dialogs.setParent(&login);
    std::unique_ptr<MainWindow> window;
    QObject::connect(&login, &LoginWindow::LoggedIn, [&] {
        window = std::make_unique<MainWindow>(
            new serial::SerialPortTransport(QDir(appFolder).filePath(QStringLiteral("ports.map"))), dialogs, appFolder);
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
