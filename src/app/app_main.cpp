// The service tool: the main window on the real serial port, or on the simulated module.

#include "link/SerialPortTransport.h"
#include "sim/SimulatedTransport.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTimer>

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

    serial::SerialTransport* transport = nullptr;
    const QString appFolder = parser.isSet(folderOption) ? parser.value(folderOption) : QCoreApplication::applicationDirPath();
    if (parser.isSet(simulateOption)) {
        std::string error;
        std::optional<sim::ModuleState> state = sim::DefaultState();
        if (!stateFile.isEmpty())
            state = sim::LoadStateFile(QFile::encodeName(stateFile).toStdString(), &error);
        if (!state) {
            std::fprintf(stderr, "qxtool: %s\n", error.c_str());
            return 2;
        }
        transport = new sim::SimulatedTransport(*state);
    } else {
        transport = new serial::SerialPortTransport(QDir(appFolder).filePath(QStringLiteral("ports.map")));
    }

    QtDialogs dialogs;
    MainWindow window(transport, dialogs, appFolder);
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
