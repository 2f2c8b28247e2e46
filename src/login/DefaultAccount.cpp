#include "login/DefaultAccount.h"

#include "login/PasswordHash.h"
#include "login/UserFile.h"

#include <QCoreApplication>

namespace login {

std::optional<QString> DefaultAccountProblem(const QString& name, const QString& password, const QString& passwordAgain)
{
    if (name.isEmpty())
        return QCoreApplication::translate("DefaultAccount", "用户名不能为空!");
    if (password.isEmpty())
        return QCoreApplication::translate("DefaultAccount", "密码不能为空!");
    if (name.size() > MaxAccountFieldLength || password.size() > MaxAccountFieldLength)
        return QCoreApplication::translate("DefaultAccount", "用户名和密码不能超过 %1 个字符!").arg(MaxAccountFieldLength);
    if (!SecretEquals(password, passwordAgain))
        return QCoreApplication::translate("DefaultAccount", "两次输入的密码不一致!");
    return std::nullopt;
}

bool CreateDefaultAccount(const QString& path, const QString& name, const QString& password, QString* error)
{
    const std::optional<QString> hash = HashPassword(password);
    if (!hash) {
        if (error)
            *error = QCoreApplication::translate("DefaultAccount", "无法计算密码的散列值");
        return false;
    }
    return WriteUserRecords(path, {UserRecord{name, *hash}}, error);
}

} // namespace login
