#include "handlers/ModuleSettingsPanel.h"

#include "handlers/BoxText.h"
#include "serial/SettingsFiles.h"
#include "handlers/RequestSequence.h"
#include "handlers/WindowContext.h"
#include "ui/Dialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace handlers {

ModuleSettingsPanel::ModuleSettingsPanel(WindowContext& window)
    : m_window(window)
{
    connect(window.view.cmdSaveSet, &QPushButton::clicked, this, &ModuleSettingsPanel::SaveModuleSettings);
}

void ModuleSettingsPanel::SaveModuleSettings()
{
    WindowContext& w = m_window;
    // Every box must hold a number that fits the file's 16-bit fields; anything else would be
    // written as something the next start cannot read.
    double numbers[4] = {};
    const QLineEdit* boxes[4] = {w.view.txtDoADDress, w.view.txtChnnelNum, w.view.txtMaxofSensor, w.view.txtModuleNum};
    for (int i = 0; i < 4; ++i) {
        const auto number = NumberOfText(boxes[i]->text());
        if (!number || std::floor(*number) < -32768 || std::floor(*number) > 32767) {
            RefuseBox(w, boxes[i], tr("不是 -32768 到 32767 之间的数"));
            return;
        }
        numbers[i] = *number;
    }
    const double address = numbers[0], channels = numbers[1], sensors = numbers[2], modules = numbers[3];

    // The same rule makes start-up refuse a file with such values, so what is saved is what starts.
    if (const auto fault = serial::CheckModuleSettings(address, channels, sensors)) {
        switch (*fault) {
        case serial::ModuleSettingsFault::Channels:
            ui::ShowAppMessage(w.dialogs, tr("模块通道数最大为1，最大为10，请检查后再保存"));
            break;
        case serial::ModuleSettingsFault::Address:
            ui::ShowAppMessage(w.dialogs, tr("设备地址最小值为1，最大为250，请检查后再保存"));
            break;
        case serial::ModuleSettingsFault::Sensors:
            ui::ShowAppMessage(w.dialogs, tr("一个通道最多接传感器数为160，最少为1，请检查后再保存"));
            break;
        }
        return;
    }

    const serial::ModuleSettings settings{static_cast<qint16>(std::floor(address)), static_cast<qint16>(std::floor(channels)),
                                          static_cast<qint16>(std::floor(sensors)), static_cast<qint16>(std::floor(modules))};
    QString error;
    if (!serial::WriteModuleSettings(w.appFilePath(QStringLiteral("ModSet.set")), settings.deviceAddress, settings.channelCount,
                                     settings.sensorsPerChannel, settings.moduleCount, &error)) {
        w.dialogs.message(tr("设备初始设置保存失败：%1").arg(error), tr("系统提示"), ui::MsgIcon::Exclamation, ui::MsgButtons::Ok);
        return;
    }
    ApplyModuleSettings(w, settings);
    emit layoutChanged();
    w.dialogs.message(tr("设备初始设置保存成功"), tr("系统提示"), ui::MsgIcon::None, ui::MsgButtons::Ok);
}

void ApplyModuleSettings(WindowContext& window, const serial::ModuleSettings& settings)
{
    AppState& state = window.state;
    ui::MainWindow& view = window.view;
    state.DeviceAddress = settings.deviceAddress;
    state.ChannelCount = settings.channelCount;
    state.SensorsPerChannel = settings.sensorsPerChannel;
    state.ModuleCount = settings.moduleCount;

    const QString address = QString::number(state.DeviceAddress);
    for (QLineEdit* box : {view.txtStationID, view.txtObjStationID, view.txtSetID[0], view.txtSta, view.txtDoADDress,
                           view.txtInputAddid, view.txtSearchAdd})
        box->setText(address);
    view.txtChnnelNum->setText(QString::number(state.ChannelCount));
    view.txtMaxofSensor->setText(QString::number(state.SensorsPerChannel));
    view.txtModuleNum->setText(QString::number(state.ModuleCount));
    view.txtDataLength->setText(QString::number(state.SensorsPerChannel));
    if (state.ChannelCount == 1) {
        view.txtObjChnid->setText(QStringLiteral("1"));
        view.txtChnId->setText(QStringLiteral("1"));
    }
    // The single read's channel is one the module has: a channel beyond them has no group to show
    // its answer in.
    const auto channel = ByteRounded(view.txtChannel->text());
    const int within = std::clamp(int(channel.value_or(1)), 1, std::max(1, int(state.ChannelCount)));
    if (!channel || *channel != within)
        view.txtChannel->setText(QString::number(within));

    // Boxes laid out again start as at start-up: no reading, no alarm, no sensor named.
    for (ui::ValueGroup* group : view.grid.FrameShow) {
        ui::GridItem* first = group->box(0);
        first->setText(QStringLiteral("0"));
        first->setForeColor(Qt::black);
        first->setAlarmLook({}, {});
        first->setIdentity({}, {});
    }
    ui::BuildValueGrid(view.grid, 15375, state.ChannelCount, state.SensorsPerChannel);
}

} // namespace handlers
