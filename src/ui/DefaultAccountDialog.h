#pragma once
// Asked once, at the first start (no login.set): the technician chooses the first account's user
// name and password, typing the password twice.

#include "login/UserFile.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace ui {

class Dialogs;

class DefaultAccountDialog : public QDialog {
    Q_OBJECT
public:
    explicit DefaultAccountDialog(Dialogs& dialogs, QWidget* parent = nullptr);

    // The chosen account, once the dialog has been accepted.
    login::UserRecord account() const;

    // Accepts only a name and password that can be the account; otherwise says why and stays.
    void accept() override;

    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLineEdit* txtPasswordAgain = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    Dialogs& m_dialogs;
};

} // namespace ui
