#pragma once
// The handlers of every subsystem, each bound to its controls when the window is composed.

#include "handlers/AddressCommands.h"
#include "handlers/Alarms.h"
#include "handlers/CableView.h"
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
#include "handlers/SensorIdentity.h"
#include "handlers/SensorNames.h"
#include "handlers/TrafficMonitor.h"
#include "handlers/TrendChart.h"
#include "handlers/WindowContext.h"

namespace window {

struct WindowHandlers {
    WindowHandlers(handlers::WindowContext& window, monitor::TrafficRecorder& recorder)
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
        , sensorNames(window, measurement)
        , trendChart(window, sensorNames)
        , trafficMonitor(window, recorder, measurement)
        , alarms(window, measurement, sensorNames, readingLogging, moduleSettings)
        , sensorIdentity(window, receive, measurement)
        , cableView(window, alarms.judge(), sensorNames.directory())
    {
        // The cable view maps the values as the other views take them, and a click on it charts the sensor.
        QObject::connect(&sensorNames, &handlers::SensorNames::groupCorrected, &cableView, &handlers::CableView::take);
        QObject::connect(&measurement, &handlers::Measurement::groupUnanswered, &cableView, &handlers::CableView::silence);
        QObject::connect(&cableView, &handlers::CableView::sensorChosen, &trendChart, &handlers::TrendChart::Show);
        QObject::connect(&moduleSettings, &handlers::ModuleSettingsPanel::layoutChanged, &cableView, &handlers::CableView::restart);
    }

    handlers::ReceivePath receive;
    handlers::SerialPanel serialPanel;
    handlers::ModuleSettingsPanel moduleSettings;
    handlers::Measurement measurement;
    handlers::ImportCommand importFile;
    handlers::SerialWriting serialWriting;
    handlers::AddressCommands addressCommands;
    handlers::SerialReading serialReading;
    handlers::SerialSearch serialSearch;
    handlers::ManualReadIn manualReadIn;
    handlers::ReadingLogging readingLogging;
    // Before the views that take its corrected groups.
    handlers::SensorNames sensorNames;
    handlers::TrendChart trendChart;
    handlers::TrafficMonitor trafficMonitor;
    handlers::Alarms alarms;
    handlers::SensorIdentity sensorIdentity;
    handlers::CableView cableView;
};

} // namespace window
