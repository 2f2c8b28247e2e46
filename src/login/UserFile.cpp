#include "login/UserFile.h"

#include "core/DelimitedText.h"
#include "login/PasswordHash.h"

#include <QFile>

namespace login {

namespace {

enum class Ending { Whole, CutOff };

// Reads records until the end of the data, handing each to take; stops early when take says so.
template <typename Take>
Ending readRecords(QIODevice* device, Take take)
{
    core::DelimitedReader reader(device);
    while (!reader.atEnd()) {
        auto name = reader.nextField();
        auto password = reader.nextField();
        if (!name || !password)
            return Ending::CutOff;
        if (!take(UserRecord{*name, *password}))
            break;
    }
    return Ending::Whole;
}

// Opens the file for reading; a file that is there but cannot be opened is reported.
bool openForReading(QFile& file, UserFileReport* report)
{
    if (file.open(QIODevice::ReadOnly))
        return true;
    if (report && file.exists())
        report->unreadable = true;
    return false;
}

QByteArray recordBytes(const UserRecord& record)
{
    core::DelimitedWriter writer;
    writer.text(record.name).text(record.password).endRecord();
    return writer.data();
}

} // namespace

std::vector<UserRecord> ReadUserRecords(const QString& path, UserFileReport* report)
{
    std::vector<UserRecord> records;
    QFile file(path);
    if (!openForReading(file, report))
        return records;
    readRecords(&file, [&](UserRecord&& record) {
        if (records.size() == MaxUserRecords) {
            if (report)
                report->moreThanMax = true;
            return false;
        }
        records.push_back(std::move(record));
        return true;
    });
    return records;
}

void ReadUserList(const QString& path, UserTable& names, UserTable& passwords, UserFileReport* report)
{
    const std::vector<UserRecord> records = ReadUserRecords(path, report);
    for (std::size_t i = 0; i < records.size(); ++i) {
        names[i] = records[i].name;
        passwords[i] = records[i].password;
        if (report && IsPasswordHash(records[i].password) && !HashCostsAllowed(records[i].password))
            report->refusedHashes.push_back(records[i].name);
    }
}

std::optional<UserRecord> ReadLastUserRecord(const QString& path, UserFileReport* report)
{
    std::optional<UserRecord> last;
    QFile file(path);
    if (!openForReading(file, report))
        return last;
    readRecords(&file, [&](UserRecord&& record) {
        last = std::move(record);
        return true;
    });
    return last;
}

bool WriteUserRecords(const QString& path, const std::vector<UserRecord>& records, QString* error)
{
    QByteArray data;
    for (const UserRecord& record : records)
        data += recordBytes(record);
    return core::WriteWholeFile(path, data, error);
}

bool AppendUserRecord(const QString& path, const UserRecord& record, QString* error)
{
    QByteArray separator;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        std::vector<UserRecord> records;
        const Ending ending = readRecords(&file, [&](UserRecord&& r) {
            records.push_back(std::move(r));
            return true;
        });
        if (ending == Ending::CutOff) {
            // An open quote or a lone field at the end would swallow an appended record: the
            // whole records are written anew with the new one, and only the fragment is lost.
            file.close();
            records.push_back(record);
            return WriteUserRecords(path, records, error);
        }
        if (file.size() > 0 && file.seek(file.size() - 1)) {
            char last = 0;
            if (file.getChar(&last) && last != '\n' && last != '\r')
                separator = "\r\n";
        }
    }
    return core::AppendToFile(path, separator + recordBytes(record), error);
}

} // namespace login
