#pragma once
// Where a remembered password is kept: the system's credential store, never a file. Without a
// store (no secret service running) only the user name is remembered, in startlogin.set.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace login {

class CredentialStore {
public:
    using PasswordAnswer = std::function<void(const std::optional<QString>& password)>;

    virtual ~CredentialStore() = default;

    // Looks up the password remembered for the user and answers later, through the event loop,
    // unless receiver is gone by then. Nothing when none is remembered or no store answers.
    virtual void readPassword(const QString& user, QObject* receiver, PasswordAnswer answer) = 0;

    // Remembers the password for the user where a store is available; a failure only means that
    // the password is not filled in next time.
    virtual void writePassword(const QString& user, const QString& password) = 0;
};

// The system's credential store through QtKeychain (Secret Service, KWallet, Windows Credential
// Manager). Entries are kept per application folder, since each folder has its own user list.
class SystemCredentialStore : public QObject, public CredentialStore {
    Q_OBJECT
public:
    explicit SystemCredentialStore(const QString& appFolder, QObject* parent = nullptr);

    void readPassword(const QString& user, QObject* receiver, PasswordAnswer answer) override;
    void writePassword(const QString& user, const QString& password) override;

private:
    QString m_service;
};

} // namespace login
