#pragma once
// login.set and startlogin.set: records of two quoted fields, user name and password.

#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace login {

struct UserRecord {
    QString name;
    QString password;
};

// The user list holds this many accounts; records after them in login.set are left out.
constexpr std::size_t MaxUserRecords = 101;

using UserTable = std::array<QString, MaxUserRecords>;

// What a read found beside the records.
struct UserFileReport {
    bool unreadable = false;  // the file exists but cannot be read
    bool moreThanMax = false; // login.set holds more than MaxUserRecords records
    std::vector<QString> refusedHashes; // accounts whose hash is damaged or costs more than ours
};

// The first MaxUserRecords complete records, in file order; a record cut off by the end of the
// file is left out. Nothing when the file is missing or unreadable.
std::vector<UserRecord> ReadUserRecords(const QString& path, UserFileReport* report = nullptr);

// The user list: the records of login.set into entries 0, 1, 2... of the two tables; entries
// above the last record keep what they held.
void ReadUserList(const QString& path, UserTable& names, UserTable& passwords, UserFileReport* report = nullptr);

// The last complete record, however long the file has grown; nothing when it holds none.
std::optional<UserRecord> ReadLastUserRecord(const QString& path, UserFileReport* report = nullptr);

// Writes the file whole with these records.
bool WriteUserRecords(const QString& path, const std::vector<UserRecord>& records, QString* error = nullptr);

// Appends one record, creating the file when missing. The record stays whole, and the last,
// even after a file that ends without a line end or in the middle of a record.
bool AppendUserRecord(const QString& path, const UserRecord& record, QString* error = nullptr);

} // namespace login
