#pragma once
// Password fields of login.set: the program writes salted Argon2id hashes in libsodium's encoded
// string form; a field written by hand may still hold a plain password.

#include <QString>
#include <optional>

namespace login {

// True once the hashing library has started; nothing can be hashed or verified before.
bool PasswordHashingReady();

// A new salted hash of the password ("$argon2id$..."), or nothing when the library cannot
// start or the memory for the hash cannot be had.
std::optional<QString> HashPassword(const QString& password);

// True when a password field holds a hash the program wrote rather than a plain password.
bool IsPasswordHash(const QString& field);

// Equality of two texts, exact and case-sensitive, in a time that shows neither the length of
// either text (up to a few thousand characters) nor where they first differ.
bool SecretEquals(const QString& a, const QString& b);

// True when a hash field asks for no more memory, passes or lanes than the program's own hashes:
// a hand-edited or damaged hash may ask for gigabytes or run for ever, and the check runs on the
// window's thread. False for a field that is not a well-formed Argon2id hash.
bool HashCostsAllowed(const QString& field);

// The typed password against a stored field: a hash within the allowed costs is verified, any
// other hash never matches, a plain field is compared exactly.
bool PasswordMatches(const QString& typed, const QString& stored);

} // namespace login
