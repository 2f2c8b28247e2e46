#pragma once
// frmMain: the tool's main window. Its controls, timers, serial control and the shared AppState
// are public, because every subsystem's handlers read and write them, as the window's own code.

#include "app/AppState.h"
#include "link/SerialControl.h"
#include "ui/FormTimer.h"
#include "ui/ValueGrid.h"

#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class Dialogs;

class SubsystemHandlers;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // appFolder holds the settings files; the window takes ownership of the transport.
    MainWindow(serial::SerialTransport* transport, Dialogs& dialogs, const QString& appFolder, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up: reads the settings, fills the boxes, builds the grid, opens the saved port.
    void Load();

    QString appFilePath(const QString& fileName) const;

    AppState state;
    Dialogs& dialogs;
    const QString appFolder;
    serial::SerialControl* MSComm1 = nullptr;

    // Timers
    FormTimer* Timer2 = nullptr;
    FormTimer* Timer5 = nullptr;
    FormTimer* Timer7 = nullptr;

    QTabWidget* SSTab1 = nullptr;

    // Command status panel
    QLineEdit* txtCommand = nullptr;
    QTextEdit* txtState = nullptr;

    // Data tab
    QLineEdit* txtStationID = nullptr;
    QLineEdit* txtStartID = nullptr;
    QLineEdit* txtFunID = nullptr;
    QLineEdit* txtChannel = nullptr;
    QLineEdit* txtDataLength = nullptr;
    QWidget* Picture2 = nullptr;
    QLabel* imgConnected = nullptr;
    QLabel* ImgYellow = nullptr;
    QLabel* imgNotConnected = nullptr;
    QLabel* lblCounter = nullptr;
    QWidget* Frame3 = nullptr;
    ValueGrid grid;
    std::array<QLineEdit*, 2> txtTimerSet{};
    QPushButton* comDoOnce = nullptr;
    QPushButton* cmdOneM = nullptr;
    QPushButton* cmdStopOnce = nullptr;
    QPushButton* cmdOnceDo1 = nullptr;
    QPushButton* CmdReadDataCircle = nullptr;
    QPushButton* cmdStopCircle = nullptr;

    // Sensor tab
    QTextEdit* txtShowID = nullptr;
    QTextEdit* txtSn = nullptr;
    QPushButton* cmdClearSn = nullptr;
    QLineEdit* txtSearchAdd = nullptr;
    QLineEdit* txtSearchChannel = nullptr;
    QLineEdit* txtSearchNum = nullptr;
    QPushButton* cmdAutoSearch = nullptr;
    QLineEdit* txtObjStationID = nullptr;
    QLineEdit* txtObjChnid = nullptr;
    QLineEdit* txtSensorReadID = nullptr;
    QPushButton* cmdAutoInput = nullptr;
    QLineEdit* txtSta = nullptr;
    QLineEdit* txtChnId = nullptr;
    QLineEdit* TXTsensorID = nullptr;
    QPushButton* cmdReadSensorID = nullptr;
    QPushButton* cmdSaveSn = nullptr;
    std::array<QLineEdit*, 8> txtSenseSn{};
    QLineEdit* txtInputAddid = nullptr;
    QLineEdit* txtObjChannelID = nullptr;
    QLineEdit* txtObjSensorid = nullptr;
    QLineEdit* txtTimer5 = nullptr;
    QPushButton* cmdOpenFile = nullptr;
    QPushButton* cmdFirst = nullptr;
    QPushButton* cmdWriteNext = nullptr;
    QPushButton* cmdWriteAllSn = nullptr;
    QPushButton* cmdStopWrite = nullptr;

    // Settings tab
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QPushButton* cmdOpenComm = nullptr;
    QPushButton* cmdCloseComm = nullptr;
    QPushButton* cmdCom = nullptr;
    QLineEdit* txtCurrentAdd = nullptr;
    QPushButton* cmdReadAdd = nullptr;
    std::array<QLineEdit*, 2> txtSetID{};
    QPushButton* cmdChangeID = nullptr;
    QLineEdit* txtDoADDress = nullptr;
    QLineEdit* txtModuleNum = nullptr;
    QLineEdit* txtChnnelNum = nullptr;
    QLineEdit* txtMaxofSensor = nullptr;
    QPushButton* cmdSaveSet = nullptr;

    // The handlers of every subsystem, bound to the controls above.
    SubsystemHandlers& handlers() { return *m_handlers; }

private:
    void buildLayout();

    std::unique_ptr<SubsystemHandlers> m_handlers;
};
