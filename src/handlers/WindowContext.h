#pragma once
// What every handler of the main window works with: the view's controls, the shared state, the
// serial control and the dialogs seam. The composition root (window/ToolWindow) makes one and
// hands it to each handler, so no handler needs the others or the root.

#include "handlers/AppState.h"
#include "serial/SerialControl.h"
#include "ui/MainWindow.h"

#include <QDir>
#include <QString>

namespace ui {
class Dialogs;
}

namespace handlers {

struct WindowContext {
    ui::MainWindow& view;
    AppState& state;
    serial::SerialControl* MSComm1;
    ui::Dialogs& dialogs;
    // The folder of the settings files.
    QString appFolder;

    QString appFilePath(const QString& fileName) const { return QDir(appFolder).filePath(fileName); }
};

} // namespace handlers
