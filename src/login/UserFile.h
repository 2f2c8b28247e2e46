#pragma once
// login.set and startlogin.set: records of two quoted fields, user name and password.

#include <QString>
#include <vector>

struct UserRecord {
    QString name;
    QString password;
};

// All complete records, in file order; a record cut off by the end of the file is left out.
// Nothing when the file is missing or unreadable.
std::vector<UserRecord> ReadUserRecords(const QString& path);
