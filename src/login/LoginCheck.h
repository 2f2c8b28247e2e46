#pragma once
// The check of a typed user name and password against the user list.

#include "login/UserFile.h"

#include <vector>

namespace login {

// The entries whose user name and password both equal the typed ones, exactly and with case,
// in table order. Every entry is compared, so an account listed twice matches twice.
std::vector<std::size_t> MatchingEntries(const UserTable& names, const UserTable& passwords, const QString& name,
                                         const QString& password);

} // namespace login
