// login.set (and startlogin.set, the same format) in each of the ways the login reads it.

#include "InputFile.h"
#include "login/UserFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const InputFile file(data, size, QStringLiteral("login.set"));
    ReadUserRecords(file.path());
    UserTable names;
    UserTable passwords;
    ReadUserList(file.path(), names, passwords);
    ReadLastUserRecord(file.path());
    return 0;
}
