#pragma once
// Readings that wait for the broker, on disk and in order: one line per message ("topic payload"),
// appended and flushed as it comes, so that neither a broker outage nor a restart of the monitor
// loses one. The file is bounded: when a message would not fit, the oldest are dropped (an eighth
// of the bound at once, so a long outage does not rewrite the file for every reading) and counted.
//
// Messages are handed out in order and leave the spool only when released (delivered); those
// handed out but not released are handed out again after a rewind (a lost connection).

#include "fleet/Payloads.h"

#include <QFile>
#include <QString>
#include <optional>

namespace fleet {

class Spool {
public:
    Spool(const QString& path, qint64 maxBytes);

    // Opens or creates the file; messages already in it (a previous run's) come first. A message cut
    // off by a crash while it was written, or a damaged line, is dropped.
    bool open(QString* error);
    // Keeps only what was not released, then closes the file.
    void close();

    bool append(const Message& message, QString* error);

    struct Entry {
        Message message;
        qint64 start = 0; // positions in the spool's history, valid across rewrites of the file
        qint64 end = 0;
    };
    std::optional<Entry> next();
    // Undoes the last next(), whose message could not be handed on.
    void putBack(const Entry& entry);
    // The entry was delivered. Entries are released in the order they were handed out.
    void release(const Entry& entry);
    void rewind();

    bool isEmpty() const { return m_head == m_end; }
    bool hasNext() const { return m_read < m_end; }
    qint64 count() const { return m_count; }
    qint64 dropped() const { return m_dropped; }
    qint64 fileBytes() const { return m_end - m_base; }

private:
    qint64 lineLengthAt(qint64 position);
    bool makeRoom(qint64 bytes, QString* error);
    // Rewrites the file to hold only [head, end).
    bool compact(QString* error);
    bool openFile(QString* error);

    QString m_path;
    qint64 m_maxBytes;
    QFile m_file;
    // Positions count every byte ever written; m_base is the one at the start of the file.
    qint64 m_base = 0;
    qint64 m_head = 0; // first message not released
    qint64 m_read = 0; // next message to hand out
    qint64 m_end = 0;
    qint64 m_count = 0;
    qint64 m_dropped = 0;
};

} // namespace fleet
