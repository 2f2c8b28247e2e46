// Start-up of the main window: settings into AppState, the boxes, the grid, the serial control,
// the saved port, the user list.

#include "app/SettingsFiles.h"
#include "link/SerialPanel.h"
#include "login/UserFile.h"
#include "ui/MainWindow.h"
#include "ui/SubsystemHandlers.h"

#include <QComboBox>
#include <QLineEdit>

void MainWindow::Load()
{
    state.SensorsPerChannel = 6;

    // A missing or damaged settings file leaves the design values: COM4 at 9600, address 1,
    // one channel of 40 sensors, one module.
    const CommSettings comm = ReadCommSettings(appFilePath(QStringLiteral("comm.set"))).value_or(CommSettings{});
    state.CommPortNumber = comm.portNumber;
    state.BaudRate = comm.baudRate;
    const ModuleSettings module = ReadModuleSettings(appFilePath(QStringLiteral("ModSet.set"))).value_or(ModuleSettings{});
    state.DeviceAddress = module.deviceAddress;
    state.ChannelCount = module.channelCount;
    state.SensorsPerChannel = module.sensorsPerChannel;
    state.ModuleCount = module.moduleCount;

    const QString address = QString::number(state.DeviceAddress);
    for (QLineEdit* box : {txtStationID, txtObjStationID, txtSetID[0], txtSta})
        box->setText(address);
    txtChnnelNum->setText(QString::number(state.ChannelCount));
    txtDoADDress->setText(address);
    txtMaxofSensor->setText(QString::number(state.SensorsPerChannel));
    txtModuleNum->setText(QString::number(state.ModuleCount));
    txtDataLength->setText(QString::number(state.SensorsPerChannel));
    for (QLineEdit* box : {txtStationID, txtInputAddid, txtSearchAdd, txtObjStationID, txtSta})
        box->setText(address);

    if (state.ChannelCount == 1) {
        txtObjChnid->setText(QStringLiteral("1"));
        txtChnId->setText(QStringLiteral("1"));
    }

    BuildValueGrid(grid, 15375, state.ChannelCount, state.SensorsPerChannel);

    MSComm1->setCommPort(state.CommPortNumber);
    MSComm1->setInputLen(0);
    MSComm1->setInBufferCount(0);
    MSComm1->setOutBufferCount(0);
    MSComm1->setRThreshold(1);
    MSComm1->setSettings(QStringLiteral("%1,N,8,1").arg(state.BaudRate));

    for (int i = 0; i < Combo2->count(); ++i)
        if (Combo2->itemText(i).toInt() == state.BaudRate)
            Combo2->setCurrentIndex(i);

    const int port = Combo1->findText(QStringLiteral("COM%1").arg(state.CommPortNumber), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (port >= 0) {
        Combo1->setCurrentIndex(port);
        handlers().serialPanel.PortChoice();
    }

    ReadUserList(appFilePath(QStringLiteral("login.set")), state.UserNames, state.UserPasswords);

    state.PortOpened = true;
}
