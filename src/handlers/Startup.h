#pragma once

namespace handlers {

// Start-up of the main window: settings into AppState, the boxes, the grid, the serial control,
// the saved port (opened through the serial panel's port choice), the user list, the settings folder
// on the about tab.

struct WindowContext;

class SerialPanel;

void Load(WindowContext& window, SerialPanel& serialPanel);

} // namespace handlers
