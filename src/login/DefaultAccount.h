#pragma once
// The first account, chosen by the technician at the first start, when login.set is missing:
// no account name or password is built into the program.

#include <QString>
#include <optional>

namespace login {

// Longest user name or password the program writes, in characters.
constexpr qsizetype MaxAccountFieldLength = 1000;

// Why a chosen name and password (typed twice) cannot be the account, as the message to show;
// nothing when they can.
std::optional<QString> DefaultAccountProblem(const QString& name, const QString& password, const QString& passwordAgain);

// Creates login.set holding the one account, its password as a salted hash.
bool CreateDefaultAccount(const QString& path, const QString& name, const QString& password, QString* error = nullptr);

} // namespace login
