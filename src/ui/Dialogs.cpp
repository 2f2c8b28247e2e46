#include "ui/Dialogs.h"


#include <QFileDialog>
#include <QMessageBox>

namespace ui {

void ShowAppMessage(Dialogs& dialogs, const QString& text)
{
    dialogs.message(text, AppTitle(), MsgIcon::None, MsgButtons::Ok);
}

namespace {

void SetUp(QMessageBox& box, const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons)
{
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    box.setStandardButtons(buttons == MsgButtons::Ok ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel);
}

} // namespace

MsgAnswer QtDialogs::message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons)
{
    QMessageBox box(m_parent);
    SetUp(box, text, title, icon, buttons);
    return box.exec() == QMessageBox::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
}

void QtDialogs::notify(const QString& text, const QString& title, MsgIcon icon)
{
    auto* box = new QMessageBox(m_parent);
    SetUp(*box, text, title, icon, MsgButtons::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

QString QtDialogs::qtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = parts[i + 1];
        const QString suffix = QStringLiteral("(%1)").arg(pattern);
        filters << (parts[i].endsWith(suffix) ? parts[i] : parts[i] + QLatin1Char(' ') + suffix);
    }
    return filters.join(QStringLiteral(";;"));
}

std::optional<QString> QtDialogs::openFile(const FileDialogRequest& request)
{
    const QString name = QFileDialog::getOpenFileName(m_parent, request.title, request.initialFolder, qtFilter(request.filter));
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtDialogs::saveFile(const FileDialogRequest& request)
{
    const QFileDialog::Options options = request.flags & FileDialogFlags::AppendsToFile ? QFileDialog::DontConfirmOverwrite
                                                                                          : QFileDialog::Options();
    const QString name = QFileDialog::getSaveFileName(m_parent, request.title, request.initialFolder, qtFilter(request.filter),
                                                      nullptr, options);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

} // namespace ui
