#pragma once
// frmLogin: asks for a user name and password, checks them against login.set and, on success,
// hands over to the main window. Remembers the last login in startlogin.set (user name) and in
// the system's credential store (password).

#include "login/UserFile.h"

#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace login {
class CredentialStore;
}

namespace ui {

class Dialogs;

class LoginWindow : public QWidget {
    Q_OBJECT
public:
    LoginWindow(Dialogs& dialogs, login::CredentialStore& credentials, const QString& appFolder, QWidget* parent = nullptr);

    // Opening the window: creates the two files when missing, fills the boxes with the remembered
    // login and reads the user list. False when there is no user list to log in to (the first
    // account was not chosen or cannot be saved); the window is then not to be shown.
    bool Load();

    void OK();     // Click of cmdOK; also Enter in txtPassword and Enter received by the window
    void Cancel(); // Click of cmdCancel

    // KeyPress of the window and of the two boxes, with the key's character code; true when the
    // key was taken.
    bool FormKeyPress(int keyAscii);
    bool UserNameKeyPress(int keyAscii);
    bool PasswordKeyPress(int keyAscii);

    QString appFilePath(const QString& fileName) const;

    // Asks the technician for the first account when login.set is missing; nothing when cancelled.
    std::function<std::optional<login::UserRecord>()> askDefaultAccount;

    Dialogs& dialogs;
    const QString appFolder;

    login::UserTable UserNames;
    login::UserTable UserPasswords;
    QString CurrentUser;

    QWidget* Picture3 = nullptr;
    QLabel* Label1 = nullptr;
    QWidget* Picture1 = nullptr;
    std::array<QLabel*, 2> lblLabels{};
    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPassword = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

signals:
    // A login succeeded, as CurrentUser: the main window is to be shown. The login window closes
    // right after.
    void LoggedIn();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void showError(const QString& text, const QString& title);
    void fillRememberedLogin();

    login::CredentialStore& m_credentials;
};

} // namespace ui
