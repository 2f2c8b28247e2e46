#pragma once
// A credential store in memory for tests: answers later through the event loop, as the system's
// store does; "unavailable" plays a machine without a secret service.

#include "login/CredentialStore.h"

#include <QMap>
#include <QTimer>

class MemoryCredentialStore : public login::CredentialStore {
public:
    void readPassword(const QString& user, QObject* receiver, PasswordAnswer answer) override
    {
        ++reads;
        std::optional<QString> password;
        if (available && passwords.contains(user))
            password = passwords.value(user);
        QTimer::singleShot(0, receiver, [answer = std::move(answer), password] { answer(password); });
    }

    void writePassword(const QString& user, const QString& password) override
    {
        if (available)
            passwords.insert(user, password);
    }

    bool available = true;
    QMap<QString, QString> passwords;
    int reads = 0;
};
