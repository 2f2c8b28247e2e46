#include "handlers/Startup.h"

#include "serial/SettingsFiles.h"
#include "handlers/ModuleSettingsPanel.h"
#include "handlers/SerialPanel.h"
#include "handlers/WindowContext.h"
#include "login/UserFile.h"

#include <QComboBox>
#include <QLineEdit>

namespace handlers {

void Load(WindowContext& window, SerialPanel& serialPanel)
{
    AppState& state = window.state;
    ui::MainWindow& view = window.view;
    state.SensorsPerChannel = 6;

    // A missing or damaged settings file leaves the design values: COM4 at 9600, address 1,
    // one channel of 40 sensors, one module.
    const serial::CommSettings comm = serial::ReadCommSettings(window.appFilePath(QStringLiteral("comm.set"))).value_or(serial::CommSettings{});
    state.CommPortNumber = comm.portNumber;
    state.BaudRate = comm.baudRate;
    ApplyModuleSettings(window, serial::ReadModuleSettings(window.appFilePath(QStringLiteral("ModSet.set"))).value_or(serial::ModuleSettings{}));

    window.MSComm1->setCommPort(state.CommPortNumber);
    window.MSComm1->setInputLen(0);
    window.MSComm1->setInBufferCount(0);
    window.MSComm1->setOutBufferCount(0);
    window.MSComm1->setRThreshold(1);
    window.MSComm1->setSettings(QStringLiteral("%1,N,8,1").arg(state.BaudRate));

    for (int i = 0; i < view.Combo2->count(); ++i)
        if (view.Combo2->itemText(i).toInt() == state.BaudRate)
            view.Combo2->setCurrentIndex(i);

    const int port = view.Combo1->findText(QStringLiteral("COM%1").arg(state.CommPortNumber), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (port >= 0) {
        view.Combo1->setCurrentIndex(port);
        serialPanel.PortChoice();
    }

    view.showSettingsFolder(window.appFolder);
    login::ReadUserList(window.appFilePath(QStringLiteral("login.set")), state.UserNames, state.UserPasswords);

    state.PortOpened = true;
}

} // namespace handlers
