#pragma once
// Answers message boxes and file dialogs in tests and records what the tool said.

#include "ui/Dialogs.h"

#include <QList>
#include <QStringList>

struct ShownMessage {
    QString text;
    QString title;
    MsgIcon icon;
    MsgButtons buttons;
};

class ScriptedDialogs : public Dialogs {
public:
    MsgAnswer message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons) override;
    // Recorded among the messages, like any other.
    void notify(const QString& text, const QString& title, MsgIcon icon) override;
    std::optional<QString> openFile(const FileDialogRequest& request) override;
    std::optional<QString> saveFile(const FileDialogRequest& request) override;

    // The texts of the messages shown, in order.
    QStringList texts() const;

    QList<ShownMessage> messages;
    QList<FileDialogRequest> fileRequests;
    // Answers given in order; OK when none is left.
    QList<MsgAnswer> answers;
    // File names chosen in order; an empty optional cancels. Cancel when none is left.
    QList<std::optional<QString>> fileAnswers;
};
