#pragma once
// frmMain: the tool's main window. Its controls, timers, serial control and the shared AppState
// are public, because every subsystem's handlers read and write them, as the window's own code.

#include "ui/FormTimer.h"
#include "ui/ValueGrid.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;

namespace ui {

class CableViewPage;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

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
    QLabel* lblCounterCaption = nullptr; // what the counter counts
    // Beside the run lamp: the active alarms and those not acknowledged; a click opens the alarm list.
    QPushButton* cmdAlarms = nullptr;
    // Beside the tabs while the data tab shows: what the fills of the value boxes mean.
    QWidget* alarmLegend = nullptr;
    QWidget* Frame3 = nullptr;
    ValueGrid grid;
    std::array<QLineEdit*, 2> txtTimerSet{};
    QPushButton* comDoOnce = nullptr;
    QPushButton* cmdOneM = nullptr;
    QPushButton* cmdStopOnce = nullptr;
    QPushButton* cmdOnceDo1 = nullptr;
    QPushButton* CmdReadDataCircle = nullptr;
    QPushButton* cmdStopCircle = nullptr;
    // Beyond the original window, in the panels' free room: the log of readings and the trend chart.
    QPushButton* cmdLog = nullptr; // checkable: down while readings are logged
    QCheckBox* chkLogDaily = nullptr;
    QPushButton* cmdTrend = nullptr;
    // In the status panel's free room: the monitor of everything that went over the bus.
    QPushButton* cmdMonitor = nullptr;

    // Sensor tab
    QTextEdit* txtShowID = nullptr;
    QTextEdit* txtSn = nullptr;
    QPushButton* cmdClearSn = nullptr;
    // Beyond the original window, in the observation panel's free room: the comparison of positions.
    QPushButton* cmdCompare = nullptr;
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
    QLabel* lblPortState = nullptr; // open, closed, lost or not opened, with the port's device
    QLineEdit* txtCurrentAdd = nullptr;
    QPushButton* cmdReadAdd = nullptr;
    std::array<QLineEdit*, 2> txtSetID{};
    QPushButton* cmdChangeID = nullptr;
    QLineEdit* txtDoADDress = nullptr;
    QLineEdit* txtModuleNum = nullptr;
    QLineEdit* txtChnnelNum = nullptr;
    QLineEdit* txtMaxofSensor = nullptr;
    QPushButton* cmdSaveSet = nullptr;

    // Cable view tab: the map of the last readings, its statistics and the report.
    CableViewPage* cableView = nullptr;

    // About tab
    QLabel* lblAppFolder = nullptr;
    void showSettingsFolder(const QString& folder);

private:
    void buildLayout();
};

} // namespace ui
