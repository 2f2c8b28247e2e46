#include "login/LoginCheck.h"

#include "login/PasswordHash.h"

namespace login {

std::vector<std::size_t> MatchingEntries(const UserTable& names, const UserTable& passwords, const QString& name,
                                         const QString& password)
{
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool nameMatches = SecretEquals(name, names[i]);
        // A hash takes a fraction of a second to verify, so only the typed name's entries pay for it;
        // user names are no secret (the window shows the remembered one to anybody).
        const bool passwordMatches = IsPasswordHash(passwords[i]) ? nameMatches && PasswordMatches(password, passwords[i])
                                                                  : PasswordMatches(password, passwords[i]);
        if (nameMatches && passwordMatches)
            matches.push_back(i);
    }
    return matches;
}

} // namespace login
