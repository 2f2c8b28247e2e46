#include "handlers/ImportCommand.h"

#include "handlers/BoxText.h"
#include "handlers/RequestSequence.h"
#include "handlers/WindowContext.h"
#include "sensors/ImportFile.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace handlers {

using sensors::EntryMark;

ImportCommand::ImportCommand(WindowContext& window)
    : m_window(window)
    , m_sn(window.view.txtSn)
    , m_showId(window.view.txtShowID)
{
    connect(window.view.cmdOpenFile, &QPushButton::clicked, this, &ImportCommand::OpenFile);
}

bool FillCheckBoxes(WindowContext& window, const QStringList& fields)
{
    for (std::size_t k = 0; k < window.view.txtSenseSn.size(); ++k) {
        if (static_cast<qsizetype>(k) >= fields.size())
            return false;
        window.view.txtSenseSn[k]->setText(fields[static_cast<qsizetype>(k)]);
    }
    return true;
}

void ImportCommand::fail(const QString& detail)
{
    QString message = tr("输入的文件数据格式有误！请检查");
    if (!detail.isEmpty())
        message += QLatin1Char('\n') + detail;
    ui::ShowAppMessage(m_window.dialogs, message);
}

void ImportCommand::OpenFile()
{
    WindowContext& w = m_window;
    AppState& state = w.state;
    StopMeasurementCycles(w);

    ui::FileDialogRequest request;
    request.title = tr("打开文件");
    request.filter = tr("序列号文件 (*.txt)|*.txt|所有文件（*）|*.*");
    request.initialFolder = w.appFolder + QStringLiteral("/txt/");
    request.flags = ui::FileDialogFlags::FileMustExist | ui::FileDialogFlags::PathMustExist | ui::FileDialogFlags::HideReadOnly
                    | ui::FileDialogFlags::NoChangeDir;
    const auto fileName = w.dialogs.openFile(request);
    if (!fileName) {
        fail();
        return;
    }

    m_sn.Clear();
    m_showId.SetText(QStringLiteral(" \r\n"));

    // The file is read whole before the window is written, and closed when this handler ends,
    // whether the import succeeds or not.
    QFile file(*fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        fail();
        return;
    }
    const sensors::ImportReading reading = sensors::ReadImportFile(&file);
    file.close();
    if (!reading.count) {
        fail();
        return;
    }
    // Refused before anything is listed: "本次共导入-2个序列号" would be nonsense.
    if (reading.fault == sensors::ImportFault::NegativeCount) {
        fail(tr("%1 第%2行：序列号个数为%3，不能为负数")
                 .arg(QDir::toNativeSeparators(*fileName)).arg(reading.countLine).arg(*reading.count));
        return;
    }

    state.ImportedCount = *reading.count;
    m_sn.SetBaseBold(false);
    m_sn.Append(tr("本次共导入%1个序列号").arg(state.ImportedCount) + QStringLiteral("\r\n"));
    for (qsizetype n = 0; n < reading.entries.size(); ++n) {
        const sensors::ImportedEntry& entry = reading.entries[n];
        const int i = static_cast<int>(n) + 1;
        state.ImportedSerials[static_cast<std::size_t>(i)] = entry.text;
        m_showId.Append(TwoDigitForm(QString::number(i)) + QStringLiteral("\r\n"));
        if (entry.mark == EntryMark::Malformed)
            break;
        const QString mark = entry.mark == EntryMark::Invalid ? tr(" [无效]") : QString();
        m_sn.Append(QLatin1Char('"') + entry.text + QLatin1Char('"') + mark + QStringLiteral("\r\n"));
        m_sn.FormatRange(1, std::nullopt, QColor(Qt::black), std::nullopt);
    }
    if (reading.fault != sensors::ImportFault::None) {
        fail();
        return;
    }

    if (!FillCheckBoxes(w, sensors::SerialFields(state.ImportedSerials[1])))
        fail();
}

} // namespace handlers
