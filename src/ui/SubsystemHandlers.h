#pragma once
// The handlers of every subsystem, each bound to its controls when the window is built.

#include "app/ModuleSettingsPanel.h"
#include "device/AddressCommands.h"
#include "link/ReceivePath.h"
#include "link/SerialPanel.h"
#include "measure/Measurement.h"
#include "serials/ImportCommand.h"
#include "serials/ManualReadIn.h"
#include "serials/SerialReading.h"
#include "serials/SerialSearch.h"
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
        , addressCommands(window, receive)
        , serialReading(window, receive)
        , serialSearch(window, receive)
        , manualReadIn(window, receive)
    {
    }

    serial::ReceivePath receive;
    serial::SerialPanel serialPanel;
    ModuleSettingsPanel moduleSettings;
    measure::Measurement measurement;
    ImportCommand importFile;
    SerialWriting serialWriting;
    AddressCommands addressCommands;
    SerialReading serialReading;
    SerialSearch serialSearch;
    ManualReadIn manualReadIn;
};
