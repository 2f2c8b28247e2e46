#include "handlers/ModuleSettingsPanel.h"

#include "handlers/BoxText.h"
#include "serial/SettingsFiles.h"
#include "handlers/RequestSequence.h"
#include "handlers/WindowContext.h"
#include "ui/Dialogs.h"

#include <QLineEdit>
#include <QPushButton>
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

    QString error;
    if (!serial::WriteModuleSettings(w.appFilePath(QStringLiteral("ModSet.set")), static_cast<qint64>(std::floor(address)),
                             static_cast<qint64>(std::floor(channels)), static_cast<qint64>(std::floor(sensors)),
                             static_cast<qint64>(std::floor(modules)), &error)) {
        w.dialogs.message(tr("设备初始设置保存失败：%1").arg(error), tr("系统提示"), ui::MsgIcon::Exclamation, ui::MsgButtons::Ok);
        return;
    }
    w.dialogs.message(tr("设备初始设置保存成功"), tr("系统提示"), ui::MsgIcon::None, ui::MsgButtons::Ok);
}

} // namespace handlers
