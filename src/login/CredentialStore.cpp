#include "login/CredentialStore.h"

#include <QDir>

#include <qt6keychain/keychain.h>

namespace login {

SystemCredentialStore::SystemCredentialStore(const QString& appFolder, QObject* parent)
    : QObject(parent)
    , m_service(QStringLiteral("qxtool login ") + QDir(appFolder).absolutePath())
{
}

void SystemCredentialStore::readPassword(const QString& user, QObject* receiver, PasswordAnswer answer)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service, this);
    job->setKey(user);
    // Never the plain-text settings file that QtKeychain offers when no store runs.
    job->setInsecureFallback(false);
    connect(job, &QKeychain::Job::finished, receiver, [job, answer = std::move(answer)] {
        if (job->error() == QKeychain::NoError)
            answer(job->textData());
        else
            answer(std::nullopt);
    });
    job->start();
}

void SystemCredentialStore::writePassword(const QString& user, const QString& password)
{
    auto* job = new QKeychain::WritePasswordJob(m_service, this);
    job->setKey(user);
    job->setInsecureFallback(false);
    job->setTextData(password);
    job->start();
}

} // namespace login
