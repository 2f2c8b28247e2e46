#pragma once
// The composition root of the main window: builds the view, the shared state and the serial
// control over the given transport, binds every handler to them and runs the start-up. A new
// window feature is a handler (and, if it needs one, a view) plus one line in WindowHandlers.

#include "handlers/AppState.h"
#include "handlers/WindowContext.h"

#include <QString>
#include <memory>

namespace monitor {
class TrafficRecorder;
}

namespace serial {
class SerialControl;
class SerialTransport;
}

namespace ui {
class Dialogs;
class MainWindow;
}

namespace window {

struct WindowHandlers;

class ToolWindow {
public:
    // appFolder holds the settings files; the serial control takes ownership of the transport, which
    // it reaches through the traffic recorder of the bus monitor.
    ToolWindow(serial::SerialTransport* transport, ui::Dialogs& dialogs, const QString& appFolder);
    ~ToolWindow();
    ToolWindow(const ToolWindow&) = delete;
    ToolWindow& operator=(const ToolWindow&) = delete;

    // Start-up: reads the settings, fills the boxes, builds the grid, opens the saved port.
    void Load();

    ui::MainWindow& view() { return *m_view; }
    handlers::AppState& state() { return m_state; }
    serial::SerialControl* comm() { return m_comm.get(); }
    handlers::WindowContext& context() { return m_context; }
    WindowHandlers& handlers() { return *m_handlers; }

private:
    // Declared in the order of construction; handlers go first when the window is torn down.
    std::unique_ptr<ui::MainWindow> m_view;
    handlers::AppState m_state;
    std::unique_ptr<monitor::TrafficRecorder> m_recorder;
    std::unique_ptr<serial::SerialControl> m_comm;
    handlers::WindowContext m_context;
    std::unique_ptr<WindowHandlers> m_handlers;
};

} // namespace window
