#pragma once
// Start-up of the main window: settings into AppState, the boxes, the grid, the serial control,
// the saved port (opened through the serial panel's port choice), the user list, the settings folder
// on the about tab.

struct WindowContext;

namespace serial {
class SerialPanel;
}

void Load(WindowContext& window, serial::SerialPanel& serialPanel);
