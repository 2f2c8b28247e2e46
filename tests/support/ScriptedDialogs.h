#pragma once
// Answers message boxes and file dialogs in tests and records what the tool said.

#include "ui/Dialogs.h"

#include <QList>
#include <QStringList>

struct ShownMessage {
    QString text;
    QString title;
    ui::MsgIcon icon;
    ui::MsgButtons buttons;
};

class ScriptedDialogs : public ui::Dialogs {
public:
    ui::MsgAnswer message(const QString& text, const QString& title, ui::MsgIcon icon, ui::MsgButtons buttons) override;
    // Recorded among the messages, like any other.
    void notify(const QString& text, const QString& title, ui::MsgIcon icon) override;
    std::optional<QString> openFile(const ui::FileDialogRequest& request) override;
    std::optional<QString> saveFile(const ui::FileDialogRequest& request) override;

    // The texts of the messages shown, in order.
    QStringList texts() const;

    QList<ShownMessage> messages;
    QList<ui::FileDialogRequest> fileRequests;
    // Answers given in order; OK when none is left.
    QList<ui::MsgAnswer> answers;
    // File names chosen in order; an empty optional cancels. Cancel when none is left.
    QList<std::optional<QString>> fileAnswers;
};
