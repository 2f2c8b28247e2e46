#pragma once
// The module-settings panel: checks the layout typed in and saves it to ModSet.set for the next start.

#include <QObject>

namespace handlers {

struct WindowContext;

class ModuleSettingsPanel : public QObject {
    Q_OBJECT
public:
    explicit ModuleSettingsPanel(WindowContext& window);

    // Click of cmdSaveSet.
    void SaveModuleSettings();

private:
    WindowContext& m_window;
};

} // namespace handlers
