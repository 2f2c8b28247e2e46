#include "handlers/SerialPanel.h"

#include "serial/SettingsFiles.h"
#include "handlers/WindowContext.h"
#include "serial/TcpEndpoint.h"
#include "ui/Dialogs.h"
#include "ui/StatusLamps.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace handlers {

SerialPanel::SerialPanel(WindowContext& window)
    : m_window(window)
{
    connect(window.view.cmdOpenComm, &QPushButton::clicked, this, &SerialPanel::OpenPort);
    connect(window.view.cmdCloseComm, &QPushButton::clicked, this, &SerialPanel::ClosePort);
    connect(window.view.cmdCom, &QPushButton::clicked, this, &SerialPanel::ApplyAndSave);
    connect(window.view.Combo1, &QComboBox::activated, this, &SerialPanel::PortChoice);
    connect(window.MSComm1, &serial::SerialControl::LineLost, this, &SerialPanel::onLineLost);
    connect(&window.MSComm1->transport(), &serial::SerialTransport::portsChanged, this, &SerialPanel::refreshPortTooltips);
    refreshPortTooltips();
    showPortState();
}

namespace {

// The selected entry, or -1 when there is none or the user has typed over it: typed text is not used.
int selectedEntry(const QComboBox* list)
{
    const int index = list->currentIndex();
    return index >= 0 && list->currentText() == list->itemText(index) ? index : -1;
}

} // namespace

int SerialPanel::portNumberFromList() const
{
    return selectedEntry(m_window.view.Combo1) + 1;
}

int SerialPanel::speedFromList() const
{
    const int index = selectedEntry(m_window.view.Combo2);
    return m_window.view.Combo2->itemText(index < 0 ? 0 : index).toInt();
}

void SerialPanel::refreshPortTooltips()
{
    for (int i = 0; i < m_window.view.Combo1->count(); ++i)
        m_window.view.Combo1->setItemData(i, m_window.MSComm1->transport().describePort(i + 1), Qt::ToolTipRole);
}

QString SerialPanel::portName() const
{
    serial::SerialControl& comm = *m_window.MSComm1;
    const QString device = comm.transport().describePort(comm.CommPort());
    const QString port = QStringLiteral("COM%1").arg(comm.CommPort());
    // On Windows the device of COM4 is COM4 itself.
    return device.isEmpty() || device == port ? port : QStringLiteral("%1 (%2)").arg(port, device);
}

void SerialPanel::showPortState(const QString& lostReason)
{
    const serial::SerialControl& comm = *m_window.MSComm1;
    QString text;
    QString colour;
    if (comm.PortOpen()) {
        text = tr("端口已打开：%1").arg(portName());
        colour = QStringLiteral("darkgreen");
    } else if (!lostReason.isEmpty()) {
        text = tr("端口已断开：%1：%2").arg(portName(), lostReason);
        colour = QStringLiteral("red");
    } else if (!comm.LastError().isEmpty()) {
        // The last attempt to open failed: the reason stays until the port is opened or closed.
        text = tr("端口未能打开：%1：%2").arg(portName(), comm.LastError());
        colour = QStringLiteral("red");
    } else {
        text = tr("端口已关闭：%1").arg(portName());
    }
    QLabel* label = m_window.view.lblPortState;
    label->setText(text);
    label->setToolTip(text);
    label->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(colour));
}

void SerialPanel::OpenOnComm()
{
    m_window.MSComm1->setRThreshold(1);
}

// Steps 2 and 3 of open and apply: the port and speed from the lists, read back into AppState.
void SerialPanel::takeLineSettings()
{
    serial::SerialControl& comm = *m_window.MSComm1;
    comm.setCommPort(portNumberFromList()); // 0 is refused: the control keeps its port
    m_window.state.CommPortNumber = static_cast<std::int16_t>(comm.CommPort());
    m_window.state.BaudRate = static_cast<std::int16_t>(speedFromList());
    comm.setSettings(QStringLiteral("%1,N,8,1").arg(m_window.state.BaudRate));
}

bool SerialPanel::showPortInUse()
{
    if (!m_window.MSComm1->PortOpen())
        return false;
    m_window.dialogs.message(tr("所选的串行端口已被其他设备所使用!"), tr("系统信息"),
                             ui::MsgIcon::Exclamation, ui::MsgButtons::Ok);
    return true;
}

void SerialPanel::OpenPort()
{
    serial::SerialControl& comm = *m_window.MSComm1;
    // Typed text names no port: say so rather than quietly reopening the previous one.
    if (portNumberFromList() == 0) {
        ui::ShowAppMessage(m_window.dialogs, tr("请在列表中选择串口（COM1 至 COM25）。"));
        return;
    }
    if (comm.PortOpen())
        comm.setPortOpen(false);
    takeLineSettings();
    comm.setInputLen(0);
    comm.setInBufferCount(0);
    comm.setOutBufferCount(0);
    comm.setRThreshold(1);
    if (!comm.setPortOpen(true)) {
        // A device server is no serial port of this computer; its error names the endpoint and why.
        const bool server = serial::NamesTcpEndpoint(comm.transport().describePort(comm.CommPort()));
        const QString text = server ? tr("无法连接 COM%1 的串口服务器：%2") : tr("无法打开串口 COM%1：%2");
        ui::ShowAppMessage(m_window.dialogs, text.arg(comm.CommPort()).arg(comm.LastError()));
    }
    m_window.state.PortOpened = true;
    showPortState();
}

void SerialPanel::ClosePort()
{
    serial::SerialControl& comm = *m_window.MSComm1;
    if (!comm.PortOpen())
        return;
    comm.setPortOpen(false);
    m_window.state.PortOpened = false;
    showPortState();
}

void SerialPanel::ApplyAndSave()
{
    serial::SerialControl& comm = *m_window.MSComm1;
    if (comm.PortOpen())
        comm.setPortOpen(false);
    takeLineSettings();
    if (showPortInUse())
        return;
    comm.setPortOpen(true); // a port that cannot be opened is saved all the same
    OpenOnComm();
    m_window.state.PortOpened = true;
    showPortState();

    // The settings are in force for this run either way; a file that could not be written is
    // said so, never reported as saved.
    QString error;
    const serial::CommSettings settings{m_window.state.CommPortNumber, m_window.state.BaudRate};
    if (!serial::WriteCommSettings(m_window.appFilePath(QStringLiteral("comm.set")), settings, &error)) {
        m_window.dialogs.message(tr("串口设置保存失败：%1").arg(error), tr("系统提示"),
                                 ui::MsgIcon::Exclamation, ui::MsgButtons::Ok);
        return;
    }
    m_window.dialogs.message(tr("串口设置保存成功"), tr("系统提示"), ui::MsgIcon::None, ui::MsgButtons::Ok);
}

void SerialPanel::PortChoice()
{
    serial::SerialControl& comm = *m_window.MSComm1;
    if (comm.PortOpen())
        comm.setPortOpen(false);
    comm.setCommPort(portNumberFromList());
    if (showPortInUse())
        return;
    comm.setPortOpen(true); // no message here: the state beside the buttons says it, the next command the red lamp
    OpenOnComm();
    m_window.state.PortOpened = true;
    showPortState();
}

void SerialPanel::onLineLost(const QString& reason)
{
    // As after "关闭端口": the single-channel cycle polls only while the port counts as opened.
    m_window.state.PortOpened = false;
    ui::BringToFront(m_window.view.imgNotConnected);
    showPortState(reason);
    m_window.view.txtState->setPlainText(tr("串口 COM%1 已断开（%2），请检查连接后重新打开端口。")
                                        .arg(m_window.MSComm1->CommPort())
                                        .arg(reason));
}

} // namespace handlers
