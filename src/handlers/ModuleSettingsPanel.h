#pragma once
// The module-settings panel: checks the layout typed in, saves it to ModSet.set and applies it at
// once, as the next start would: the boxes that take the address and the data length, the channel
// box within the channels, and the value grid laid out again; the views that follow the layout
// (the cable view, the alarms) start over on the layoutChanged signal.

#include <QObject>

namespace serial {
struct ModuleSettings;
}

namespace handlers {

struct WindowContext;

// The module settings into AppState and the boxes that show or take them, the value grid laid out
// for them: at start-up and after they are saved.
void ApplyModuleSettings(WindowContext& window, const serial::ModuleSettings& settings);

class ModuleSettingsPanel : public QObject {
    Q_OBJECT
public:
    explicit ModuleSettingsPanel(WindowContext& window);

    // Click of cmdSaveSet.
    void SaveModuleSettings();

signals:
    // Saved settings were applied: the grid holds new boxes for the channels and positions now configured.
    void layoutChanged();

private:
    WindowContext& m_window;
};

} // namespace handlers
