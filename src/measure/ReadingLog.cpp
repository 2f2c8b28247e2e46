#include "measure/ReadingLog.h"

#include "core/DelimitedText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace measure {

ReadingLog::ReadingLog(const QString& path, bool newFilePerDay, QStringList furtherColumns)
    : m_path(path)
    , m_newFilePerDay(newFilePerDay)
    , m_furtherColumns(std::move(furtherColumns))
{
}

QString ReadingLog::fileFor(const QDate& day) const
{
    if (!m_newFilePerDay)
        return m_path;
    const QFileInfo file(m_path);
    QString name = file.completeBaseName() + QLatin1Char('-') + day.toString(QStringLiteral("yyyy-MM-dd"));
    if (!file.suffix().isEmpty())
        name += QLatin1Char('.') + file.suffix();
    return QDir(file.path()).filePath(name);
}

bool ReadingLog::append(const QDateTime& time, std::span<const Reading> readings, QString* error,
                        std::span<const QStringList> further)
{
    // Unbuffered: the batch reaches the system in one write, and a failed one leaves nothing behind
    // in a buffer that a later close could still write.
    QFile file(fileFor(time.date()));
    const auto fail = [&] {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fail();
    const qint64 before = file.size();
    core::DelimitedWriter writer;
    if (before == 0)
        WriteReadingHeader(writer, m_furtherColumns);
    const QString stamp = ReadingTime(time);
    for (std::size_t k = 0; k < readings.size(); ++k)
        WriteReading(writer, stamp, readings[k], k < further.size() ? further[k] : QStringList{});
    if (file.write(writer.data()) == writer.data().size())
        return true;
    fail();
    // A half line would run into the next batch appended later.
    if (!file.isSequential())
        file.resize(before);
    return false;
}

} // namespace measure
