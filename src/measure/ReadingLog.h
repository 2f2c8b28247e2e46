#pragma once
// The log of measured values that the window keeps while the user asks for it: one CSV line per
// reading, appended batch by batch. Each batch goes to the system in one write, so a crash of the
// tool loses at most the batch being written; a batch that cannot be written whole is taken back.

#include "measure/ReadingCsv.h"

#include <QDate>
#include <QString>
#include <span>

namespace measure {

class ReadingLog {
public:
    // With `newFilePerDay`, "dir/name.csv" becomes "dir/name-2024-05-01.csv" for the readings of that day.
    // `furtherColumns` are titles of text columns after the usual ones (the sensor's alias and the
    // corrected value), so that readers of the usual columns read the file as before.
    ReadingLog(const QString& path, bool newFilePerDay, QStringList furtherColumns = {});

    const QString& path() const { return m_path; }
    bool newFilePerDay() const { return m_newFilePerDay; }
    QString fileFor(const QDate& day) const;

    // Appends the readings taken at `time` to that day's file, after the column titles when the file
    // is new or empty. An empty batch only makes sure the file can be written. On failure the file is
    // as it was and `error` says why.
    // `further` holds each reading's texts of the further columns, index for index, when there are such.
    bool append(const QDateTime& time, std::span<const Reading> readings, QString* error = nullptr,
                std::span<const QStringList> further = {});
    const QStringList& furtherColumns() const { return m_furtherColumns; }

private:
    QString m_path;
    bool m_newFilePerDay;
    QStringList m_furtherColumns;
};

} // namespace measure
