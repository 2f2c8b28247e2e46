#include "login/UserFile.h"

#include "app/DelimitedText.h"

#include <QFile>

std::vector<UserRecord> ReadUserRecords(const QString& path)
{
    std::vector<UserRecord> records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    DelimitedReader reader(&file);
    while (!reader.atEnd()) {
        auto name = reader.nextField();
        auto password = reader.nextField();
        if (!name || !password)
            break;
        records.push_back({*name, *password});
    }
    return records;
}
