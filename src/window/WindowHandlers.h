#pragma once
// The handlers of every subsystem, each bound to its controls when the window is composed.

#include "handlers/AddressCommands.h"
#include "handlers/ImportCommand.h"
#include "handlers/ManualReadIn.h"
#include "handlers/Measurement.h"
#include "handlers/ModuleSettingsPanel.h"
#include "handlers/ReadingLogging.h"
#include "handlers/ReceivePath.h"
#include "handlers/SerialPanel.h"
#include "handlers/SerialReading.h"
#include "handlers/SerialSearch.h"
#include "handlers/SerialWriting.h"
#include "handlers/TrafficMonitor.h"
#include "handlers/TrendChart.h"
#include "handlers/WindowContext.h"

struct WindowHandlers {
    WindowHandlers(WindowContext& window, monitor::TrafficRecorder& recorder)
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
        , readingLogging(window, measurement)
        , trendChart(window, measurement)
        , trafficMonitor(window, recorder)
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
    ReadingLogging readingLogging;
    TrendChart trendChart;
    TrafficMonitor trafficMonitor;
};
