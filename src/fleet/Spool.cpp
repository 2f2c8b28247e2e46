#include "fleet/Spool.h"

#include <QSaveFile>

#include <algorithm>

namespace fleet {

namespace {

constexpr qint64 ChunkBytes = 1 << 20;

// "topic payload\n" as append() writes it, and a message the broker takes; anything else is damage.
std::optional<Message> Record(QByteArray line)
{
    const qsizetype space = line.indexOf(' ');
    if (!line.endsWith('\n') || space <= 0)
        return std::nullopt;
    line.chop(1);
    Message message{line.left(space), line.mid(space + 1), false};
    if (!IsPublishable(message))
        return std::nullopt;
    return message;
}

} // namespace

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

bool Spool::open(QString* error)
{
    // Positions go on from where they were, so entries of an earlier opening stay told apart.
    m_base = m_head = m_read = m_end;
    m_count = 0;
    if (!openFile(error)) {
        m_problem = *error;
        return false;
    }
    m_problem.clear();
    qint64 whole = 0; // up to the end of the last line that has one
    while (!m_file.atEnd()) {
        const QByteArray line = m_file.readLine();
        if (Record(line))
            ++m_count;
        else
            ++m_damaged;
        if (line.endsWith('\n'))
            whole += line.size();
    }
    // A last line without its end is a write cut short; the next message must not be glued to it.
    // Nothing but damage is not kept either, to be counted again at the next start.
    if (m_count == 0)
        whole = 0;
    if (whole < m_file.size())
        m_file.resize(whole);
    m_end = m_base + whole;
    return true;
}

bool Spool::ensureOpen(QString* error)
{
    if (isOpen())
        return true;
    if (!open(error))
        return false;
    if (onNotice)
        onNotice(QStringLiteral("the spool %1 can be used again").arg(m_path));
    return true;
}

void Spool::close()
{
    if (!isOpen())
        return;
    if (!QFile::exists(m_path))
        remake();
    QString ignored; // on failure the file keeps what was released too: sent twice, never lost
    if (m_head != m_base)
        compact(&ignored);
    m_file.close();
}

bool Spool::put(QFileDevice& file, qint64 at, const QByteArray& bytes, qint64 alongside, QString* error)
{
    const bool full = m_diskBytes && alongside + std::max(file.size(), at + bytes.size()) > *m_diskBytes;
    if (!full && file.seek(at) && file.write(bytes) == bytes.size() && file.flush())
        return true;
    m_diskFull = full || file.error() == QFileDevice::ResourceError; // Qt's word for "no space left"
    *error = QStringLiteral("%1: %2").arg(m_path, full ? QStringLiteral("No space left on device") : file.errorString());
    if (&file == &m_file)
        restore();
    return false;
}

void Spool::restore()
{
    m_file.close(); // drops what the failed write left in the file's buffer
    QString ignored;
    if (openFile(&ignored))
        m_file.resize(m_end - m_base);
}

bool Spool::refuse(WhenFull whenFull)
{
    if (whenFull == WhenFull::DropOldest)
        ++m_dropped;
    return false;
}

bool Spool::append(const Message& message, QString* error, WhenFull whenFull)
{
    if (!ensureOpen(error))
        return refuse(whenFull);
    if (!QFile::exists(m_path))
        remake();
    const QByteArray line = message.topic + ' ' + message.payload + '\n';
    // What reading back would skip as damage is never counted as kept.
    if (!Record(line)) {
        *error = QStringLiteral("not a message the broker takes: %1").arg(QString::fromUtf8(message.topic));
        return false;
    }
    if (line.size() > m_maxBytes / 2) {
        *error = QStringLiteral("a message of %1 bytes does not fit a spool of %2").arg(line.size()).arg(m_maxBytes);
        return refuse(whenFull);
    }
    if (fileBytes() + line.size() > m_maxBytes) {
        if (m_end - m_head + line.size() > m_maxBytes)
            dropOldest(m_maxBytes - m_maxBytes / 8 - line.size());
        compact(error); // on failure the bound is passed for a while rather than a reading lost
    }
    while (!put(m_file, m_end - m_base, line, 0, error)) {
        if (whenFull == WhenFull::Refuse || !m_diskFull || m_head == m_end)
            return refuse(whenFull);
        // The disk is full: an eighth of what waits gives way, at least one message.
        dropOldest(std::min(m_end - m_head - 1, (m_end - m_head) * 7 / 8));
        QString ignored; // the write that follows says why it failed
        compact(&ignored);
    }
    m_end += line.size();
    ++m_count;
    return true;
}

void Spool::dropOldest(qint64 keepBytes)
{
    while (m_end - m_head > keepBytes && m_file.seek(m_head - m_base)) {
        const QByteArray line = m_file.readLine();
        if (line.isEmpty())
            break;
        m_head = std::min(m_head + line.size(), m_end);
        if (Record(line)) { // damaged lines were counted when the spool was opened
            --m_count;
            ++m_dropped;
        }
    }
    m_read = std::max(m_read, m_head);
}

bool Spool::compact(QString* error)
{
    return m_head == m_base || rewrite(error) || shiftInPlace(error);
}

bool Spool::rewrite(QString* error)
{
    QSaveFile copy(m_path);
    if (!copy.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("%1: %2").arg(m_path, copy.errorString());
        return false;
    }
    for (qint64 at = m_head; at < m_end;) {
        const QByteArray chunk = m_file.seek(at - m_base) ? m_file.read(std::min(m_end - at, ChunkBytes)) : QByteArray();
        if (chunk.isEmpty()) {
            *error = QStringLiteral("%1: %2").arg(m_path, m_file.errorString());
            return false;
        }
        if (!put(copy, at - m_head, chunk, m_file.size(), error))
            return false;
        at += chunk.size();
    }
    if (!copy.commit()) {
        *error = QStringLiteral("%1: %2").arg(m_path, copy.errorString());
        return false;
    }
    m_file.close();
    m_base = m_head;
    if (openFile(error))
        return true;
    m_problem = *error;
    return false;
}

bool Spool::shiftInPlace(QString* error)
{
    // Needs no room, but is not whole-or-nothing: a crash meanwhile leaves some messages twice and a
    // damaged line where the move stopped, which the next opening skips.
    for (qint64 at = m_head; at < m_end;) {
        const QByteArray chunk = m_file.seek(at - m_base) ? m_file.read(std::min(m_end - at, ChunkBytes)) : QByteArray();
        if (chunk.isEmpty() || !put(m_file, at - m_head, chunk, 0, error))
            return false;
        at += chunk.size();
    }
    if (!m_file.resize(m_end - m_head)) {
        *error = QStringLiteral("%1: %2").arg(m_path, m_file.errorString());
        return false;
    }
    m_base = m_head;
    return true;
}

void Spool::remake()
{
    QString error;
    const qint64 held = m_count;
    if (m_head == m_end) {
        m_file.close();
        m_base = m_head;
        openFile(&error);
    } else if (!rewrite(&error)) {
        m_dropped += m_count;
        m_count = 0;
        m_base = m_head = m_read = m_end;
        m_file.close();
        openFile(&error);
    }
    if (!onNotice)
        return;
    onNotice(m_count == held
                 ? QStringLiteral("the spool %1 was removed; made again with the %2 readings it held").arg(m_path).arg(held)
                 : QStringLiteral("the spool %1 was removed and made again; %2 readings it held are lost (%3)")
                       .arg(m_path).arg(held).arg(error));
}

std::optional<Spool::Entry> Spool::next()
{
    while (m_read < m_end && m_file.seek(m_read - m_base)) {
        const QByteArray line = m_file.readLine();
        if (line.isEmpty())
            return std::nullopt;
        const qint64 start = m_read;
        m_read = std::min(m_read + line.size(), m_end);
        if (auto message = Record(line)) // damaged lines were counted when the spool was opened
            return Entry{*std::move(message), start, m_read};
    }
    return std::nullopt;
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
        // Whatever is left is damage, counted already.
        m_file.resize(0);
        m_base = m_head = m_read = m_end;
    }
}

void Spool::rewind()
{
    m_read = m_head;
}

} // namespace fleet
