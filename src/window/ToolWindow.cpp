#include "window/ToolWindow.h"

#include "handlers/Startup.h"
#include "serial/SerialControl.h"
#include "monitor/RecordingTransport.h"
#include "monitor/TrafficRecorder.h"
#include "ui/MainWindow.h"
#include "window/WindowHandlers.h"

namespace window {

ToolWindow::ToolWindow(serial::SerialTransport* transport, ui::Dialogs& dialogs, const QString& appFolder)
    : m_view(std::make_unique<ui::MainWindow>())
    , m_recorder(std::make_unique<monitor::TrafficRecorder>())
    , m_comm(std::make_unique<serial::SerialControl>(new monitor::RecordingTransport(transport, *m_recorder)))
    , m_context{*m_view, m_state, m_comm.get(), dialogs, appFolder}
    , m_handlers(std::make_unique<WindowHandlers>(m_context, *m_recorder))
{
}

ToolWindow::~ToolWindow() = default;

void ToolWindow::Load()
{
    handlers::Load(m_context, m_handlers->serialPanel);
}

} // namespace window
