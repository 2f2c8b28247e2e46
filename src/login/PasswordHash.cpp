#include "login/PasswordHash.h"

#include <QRegularExpression>

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace login {

namespace {

const QString HashPrefix = QStringLiteral("$argon2id$");

// Interactive limits: a login costs a fraction of a second and tens of megabytes.
constexpr unsigned long long HashOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t HashMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// Both texts are compared over this many UTF-16 units at least, so that short secrets all take
// the same time.
constexpr qsizetype ComparedBlock = 2048;

} // namespace

bool PasswordHashingReady()
{
    return sodium_init() >= 0;
}

std::optional<QString> HashPassword(const QString& password)
{
    if (!PasswordHashingReady())
        return std::nullopt;
    const QByteArray bytes = password.toUtf8();
    char encoded[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(encoded, bytes.constData(), static_cast<unsigned long long>(bytes.size()), HashOpsLimit,
                              HashMemLimit, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return std::nullopt;
    return QString::fromLatin1(encoded);
}

bool IsPasswordHash(const QString& field)
{
    return field.startsWith(HashPrefix);
}

bool SecretEquals(const QString& a, const QString& b)
{
    if (!PasswordHashingReady())
        return false;
    const qsizetype longer = std::max(a.size(), b.size());
    const qsizetype padded = (longer / ComparedBlock + 1) * ComparedBlock;
    std::vector<char16_t> left(static_cast<size_t>(padded), u'\0');
    std::vector<char16_t> right(static_cast<size_t>(padded), u'\0');
    std::memcpy(left.data(), a.utf16(), static_cast<size_t>(a.size()) * sizeof(char16_t));
    std::memcpy(right.data(), b.utf16(), static_cast<size_t>(b.size()) * sizeof(char16_t));
    const bool sameUnits = sodium_memcmp(left.data(), right.data(), left.size() * sizeof(char16_t)) == 0;
    // Padding alone would make "a" equal "a\0"; the lengths decide that, without a branch.
    const bool sameLength = a.size() == b.size();
    return sameUnits & sameLength;
}

bool HashCostsAllowed(const QString& field)
{
    // libsodium's encoded form: memory in KiB, passes, lanes.
    static const QRegularExpression costs(QStringLiteral("^\\$argon2id\\$v=19\\$m=([0-9]{1,10}),t=([0-9]{1,10}),p=([0-9]{1,3})\\$"));
    const QRegularExpressionMatch match = costs.match(field);
    if (!match.hasMatch())
        return false;
    const qulonglong memoryKiB = match.captured(1).toULongLong();
    const qulonglong passes = match.captured(2).toULongLong();
    const qulonglong lanes = match.captured(3).toULongLong();
    return memoryKiB <= HashMemLimit / 1024 && passes <= HashOpsLimit && lanes == 1;
}

bool PasswordMatches(const QString& typed, const QString& stored)
{
    if (!IsPasswordHash(stored))
        return SecretEquals(typed, stored);
    const QByteArray encoded = stored.toLatin1();
    if (!PasswordHashingReady() || encoded.size() >= crypto_pwhash_STRBYTES || !HashCostsAllowed(stored))
        return false;
    const QByteArray bytes = typed.toUtf8();
    return crypto_pwhash_str_verify(encoded.constData(), bytes.constData(), static_cast<unsigned long long>(bytes.size())) == 0;
}

} // namespace login
