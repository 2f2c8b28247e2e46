#pragma once
// The module-settings panel: checks the layout typed in and saves it to ModSet.set for the next start.

#include <QObject>

class MainWindow;

class ModuleSettingsPanel : public QObject {
    Q_OBJECT
public:
    explicit ModuleSettingsPanel(MainWindow& window);

    // Click of cmdSaveSet.
    void SaveModuleSettings();

private:
    MainWindow& m_window;
};
