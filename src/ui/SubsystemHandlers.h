#pragma once
// The handlers of every subsystem, each bound to its controls when the window is built.

#include "app/ModuleSettingsPanel.h"
#include "link/ReceivePath.h"
#include "link/SerialPanel.h"
#include "measure/Measurement.h"
#include "serials/ImportCommand.h"
#include "serials/SerialWriting.h"

class MainWindow;

struct SubsystemHandlers {
    explicit SubsystemHandlers(MainWindow& window)
        : receive(window)
        , serialPanel(window)
        , moduleSettings(window)
        , measurement(window, receive)
        , importFile(window)
        , serialWriting(window, receive)
    {
    }

    serial::ReceivePath receive;
    serial::SerialPanel serialPanel;
    ModuleSettingsPanel moduleSettings;
    measure::Measurement measurement;
    ImportCommand importFile;
    SerialWriting serialWriting;
};
