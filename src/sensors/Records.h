#pragma once
// The records of a small comma-separated file, one a line, each with its line number, so that a
// reader can name the line of a mistake and go on with the next one. Blank lines and lines that
// begin with '#' are passed over.

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace sensors {

struct Record {
    int line = 0;
    QStringList fields;
};

QList<Record> ReadRecords(const QByteArray& text);

} // namespace sensors
