#include "support/ScriptedDialogs.h"

ui::MsgAnswer ScriptedDialogs::message(const QString& text, const QString& title, ui::MsgIcon icon, ui::MsgButtons buttons)
{
    messages.append({text, title, icon, buttons});
    return answers.isEmpty() ? ui::MsgAnswer::Ok : answers.takeFirst();
}

void ScriptedDialogs::notify(const QString& text, const QString& title, ui::MsgIcon icon)
{
    messages.append({text, title, icon, ui::MsgButtons::Ok});
}

std::optional<QString> ScriptedDialogs::openFile(const ui::FileDialogRequest& request)
{
    fileRequests.append(request);
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
}

std::optional<QString> ScriptedDialogs::saveFile(const ui::FileDialogRequest& request)
{
    return openFile(request);
}

QStringList ScriptedDialogs::texts() const
{
    QStringList list;
    for (const auto& m : messages)
        list << m.text;
    return list;
}
