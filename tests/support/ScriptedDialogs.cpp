#include "support/ScriptedDialogs.h"

MsgAnswer ScriptedDialogs::message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons)
{
    messages.append({text, title, icon, buttons});
    return answers.isEmpty() ? MsgAnswer::Ok : answers.takeFirst();
}

void ScriptedDialogs::notify(const QString& text, const QString& title, MsgIcon icon)
{
    messages.append({text, title, icon, MsgButtons::Ok});
}

std::optional<QString> ScriptedDialogs::openFile(const FileDialogRequest& request)
{
    fileRequests.append(request);
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
}

std::optional<QString> ScriptedDialogs::saveFile(const FileDialogRequest& request)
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
