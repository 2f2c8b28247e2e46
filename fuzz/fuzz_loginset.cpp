// login.set (and startlogin.set, the same format) in each of the ways the login reads it, and the
// first-start account appended to whatever the file holds: it must read back as the last record.

#include "InputFile.h"
#include "login/UserFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const InputFile file(data, size, QStringLiteral("login.set"));
    login::ReadUserRecords(file.path());
    login::UserTable names;
    login::UserTable passwords;
    login::ReadUserList(file.path(), names, passwords);
    login::ReadLastUserRecord(file.path());

    const login::UserRecord added{QStringLiteral("tech"), QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA")};
    if (!login::AppendUserRecord(file.path(), added))
        std::abort();
    const auto last = login::ReadLastUserRecord(file.path());
    if (!last || last->name != added.name || last->password != added.password)
        std::abort();
    return 0;
}
