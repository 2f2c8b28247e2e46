#include "handlers/Startup.h"

#include "serial/SettingsFiles.h"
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
    const serial::ModuleSettings module = serial::ReadModuleSettings(window.appFilePath(QStringLiteral("ModSet.set"))).value_or(serial::ModuleSettings{});
    state.DeviceAddress = module.deviceAddress;
    state.ChannelCount = module.channelCount;
    state.SensorsPerChannel = module.sensorsPerChannel;
    state.ModuleCount = module.moduleCount;

    const QString address = QString::number(state.DeviceAddress);
    for (QLineEdit* box : {view.txtStationID, view.txtObjStationID, view.txtSetID[0], view.txtSta})
        box->setText(address);
    view.txtChnnelNum->setText(QString::number(state.ChannelCount));
    view.txtDoADDress->setText(address);
    view.txtMaxofSensor->setText(QString::number(state.SensorsPerChannel));
    view.txtModuleNum->setText(QString::number(state.ModuleCount));
    view.txtDataLength->setText(QString::number(state.SensorsPerChannel));
    for (QLineEdit* box : {view.txtStationID, view.txtInputAddid, view.txtSearchAdd, view.txtObjStationID, view.txtSta})
        box->setText(address);

    if (state.ChannelCount == 1) {
        view.txtObjChnid->setText(QStringLiteral("1"));
        view.txtChnId->setText(QStringLiteral("1"));
    }

    ui::BuildValueGrid(view.grid, 15375, state.ChannelCount, state.SensorsPerChannel);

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
