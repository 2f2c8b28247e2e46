// The service tool: the main window on the real serial port.

#include "link/SerialPortTransport.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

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
    MainWindow window(new serial::SerialPortTransport(QDir(appFolder).filePath(QStringLiteral("ports.map"))), dialogs, appFolder);
    dialogs.setParent(&window);
    window.Load();
    window.show();

    if (parser.isSet(screenshotOption)) {
        const QString file = parser.value(screenshotOption);
        QTimer::singleShot(1000, &window, [&window, file] {
            window.grab().save(file);
            QCoreApplication::quit();
        });
    }
    return app.exec();
}
