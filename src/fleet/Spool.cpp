#include "fleet/Spool.h"

#include <QSaveFile>

#include <algorithm>

namespace fleet {

Spool::Spool(const QString& path, qint64 maxBytes)
    : m_path(path)
    , m_maxBytes(maxBytes)
    , m_file(path)
{
}

bool Spool::openFile(QString* error)
{
    if (!m_file.open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("%1: %2").arg(m_path, m_file.errorString());
        return false;
    }
    return true;
}

namespace {

// "topic payload\n" as append() writes it; anything else is damage and cannot be published.
bool IsRecord(const QByteArray& line)
{
    return line.endsWith('\n') && line.indexOf(' ') > 0;
}

} // namespace

bool Spool::open(QString* error)
{
    if (!openFile(error))
        return false;
    qint64 kept = 0;
    qint64 damaged = 0;
    while (!m_file.atEnd()) {
        const QByteArray line = m_file.readLine();
        if (IsRecord(line)) {
            kept += line.size();
            ++m_count;
        } else {
            ++damaged; // a last line without its end is a write cut short by a crash
        }
    }
    m_base = m_head = m_read = 0;
    m_end = m_file.size();
    if (damaged == 0)
        return true;
    // Rewritten without the damage, so that every line handed out can be published.
    QSaveFile copy(m_path);
    bool ok = copy.open(QIODevice::WriteOnly) && m_file.seek(0);
    while (ok && !m_file.atEnd()) {
        const QByteArray line = m_file.readLine();
        ok = !IsRecord(line) || copy.write(line) == line.size();
    }
    if (!ok || !copy.commit()) {
        *error = QStringLiteral("%1: %2").arg(m_path, copy.errorString());
        return false;
    }
    m_file.close();
    m_end = kept;
    return openFile(error);
}

void Spool::close()
{
    QString ignored; // on failure the file keeps what was released too: sent twice, never lost
    if (m_head != m_base)
        compact(&ignored);
    m_file.close();
}

bool Spool::append(const Message& message, QString* error)
{
    const QByteArray line = message.topic + ' ' + message.payload + '\n';
    if (line.size() > m_maxBytes / 2) {
        *error = QStringLiteral("a message of %1 bytes does not fit a spool of %2").arg(line.size()).arg(m_maxBytes);
        return false;
    }
    if (fileBytes() + line.size() > m_maxBytes && !makeRoom(line.size(), error))
        return false;
    if (!m_file.seek(m_end - m_base) || m_file.write(line) != line.size() || !m_file.flush()) {
        *error = QStringLiteral("%1: %2").arg(m_path, m_file.errorString());
        return false;
    }
    m_end += line.size();
    ++m_count;
    return true;
}

qint64 Spool::lineLengthAt(qint64 position)
{
    m_file.seek(position - m_base);
    return m_file.readLine().size();
}

bool Spool::makeRoom(qint64 bytes, QString* error)
{
    if (m_end - m_head + bytes > m_maxBytes) {
        const qint64 keep = m_maxBytes - m_maxBytes / 8 - bytes;
        while (m_end - m_head > keep) {
            const qint64 length = lineLengthAt(m_head);
            if (length <= 0)
                break;
            m_head += length;
            --m_count;
            ++m_dropped;
        }
        m_read = std::max(m_read, m_head);
    }
    return compact(error);
}

bool Spool::compact(QString* error)
{
    QSaveFile copy(m_path);
    bool ok = copy.open(QIODevice::WriteOnly) && m_file.seek(m_head - m_base);
    for (qint64 left = m_end - m_head; ok && left > 0;) {
        const QByteArray chunk = m_file.read(std::min<qint64>(left, 1 << 20));
        ok = !chunk.isEmpty() && copy.write(chunk) == chunk.size();
        left -= chunk.size();
    }
    if (!ok || !copy.commit()) {
        *error = QStringLiteral("%1: %2").arg(m_path, copy.errorString());
        return false;
    }
    m_file.close();
    m_base = m_head;
    return openFile(error);
}

std::optional<Spool::Entry> Spool::next()
{
    if (!hasNext() || !m_file.seek(m_read - m_base))
        return std::nullopt;
    QByteArray line = m_file.readLine();
    if (!line.endsWith('\n'))
        return std::nullopt;
    Entry entry;
    entry.start = m_read;
    entry.end = m_read + line.size();
    line.chop(1);
    const qsizetype space = line.indexOf(' ');
    entry.message.topic = line.left(space);
    entry.message.payload = line.mid(space + 1);
    m_read = entry.end;
    return entry;
}

void Spool::putBack(const Entry& entry)
{
    if (m_read == entry.end)
        m_read = std::max(entry.start, m_head);
}

void Spool::release(const Entry& entry)
{
    if (entry.start < m_head)
        return; // dropped from a full spool while it was under way
    m_head = entry.end;
    m_read = std::max(m_read, m_head);
    --m_count;
    if (isEmpty()) {
        m_file.resize(0);
        m_base = m_head;
    }
}

void Spool::rewind()
{
    m_read = m_head;
}

} // namespace fleet
