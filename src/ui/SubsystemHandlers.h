#pragma once
// The handlers of every subsystem, each bound to its controls when the window is built.

#include "app/ModuleSettingsPanel.h"
#include "link/ReceivePath.h"
#include "link/SerialPanel.h"
#include "measure/Measurement.h"

class MainWindow;

struct SubsystemHandlers {
    explicit SubsystemHandlers(MainWindow& window)
        : receive(window)
        , serialPanel(window)
        , moduleSettings(window)
        , measurement(window, receive)
    {
    }

    serial::ReceivePath receive;
    serial::SerialPanel serialPanel;
    ModuleSettingsPanel moduleSettings;
    measure::Measurement measurement;
};
