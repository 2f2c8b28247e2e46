#pragma once
// Readings that wait for the broker, on disk and in order: one line per message ("topic payload"),
// appended and flushed as it comes, so that neither a broker outage nor a restart of the monitor
// loses one. The file is bounded: when a message would not fit, the oldest are dropped (an eighth
// of the bound at once, so a long outage does not rewrite the file for every reading) and counted.
// A full disk is met the same way: the oldest give way to the newest.
//
// Messages are handed out in order and leave the spool only when released (delivered); those
// handed out but not released are handed out again after a rewind (a lost connection). A line that
// is no message the broker would take (damage from outside, a write cut short) is skipped and counted.

#include "fleet/Payloads.h"

#include <QFile>
#include <QString>
#include <functional>
#include <optional>

namespace fleet {

class Spool {
public:
    Spool(const QString& path, qint64 maxBytes);

    // Opens or creates the file; messages already in it (a previous run's) come first, its damaged
    // lines are counted. Nothing is written, so a full disk does not keep the spool from opening.
    bool open(QString* error);
    bool isOpen() const { return m_file.isOpen(); }
    // Why the spool cannot be used (open() failed), or empty.
    QString problem() const { return m_problem; }
    // Keeps only what was not released, then closes the file.
    void close();

    enum class WhenFull { DropOldest, Refuse };
    // Keeps the message at the end; the bound always makes room by dropping the oldest, a full disk
    // only with DropOldest. False (and why) when it was not kept; with DropOldest it is then counted
    // in dropped(). A spool that could not be opened is tried again first.
    bool append(const Message& message, QString* error, WhenFull whenFull = WhenFull::DropOldest);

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

    bool isEmpty() const { return m_count == 0; }
    qint64 count() const { return m_count; }
    qint64 dropped() const { return m_dropped; }
    qint64 damaged() const { return m_damaged; }
    qint64 fileBytes() const { return m_end - m_base; }

    // Told what happened to the file behind the monitor's back (removed, usable again).
    std::function<void(const QString&)> onNotice;

    // The write seam: from now on the disk takes no more than `bytes` of the spool's files (a copy
    // under way included), as a small file system would. For tests.
    void limitDisk(qint64 bytes) { m_diskBytes = bytes; }

private:
    bool openFile(QString* error);
    bool ensureOpen(QString* error);
    // Every write goes through here; `alongside` is what the spool's other file takes on the disk.
    bool put(QFileDevice& file, qint64 at, const QByteArray& bytes, qint64 alongside, QString* error);
    // Forgets a failed write: the file is cut back to the last whole message.
    void restore();
    void dropOldest(qint64 keepBytes);
    // Rewrites the file to hold only [head, end): as a whole new file, or without room for one,
    // moved to the front of the file itself.
    bool compact(QString* error);
    bool rewrite(QString* error);
    bool shiftInPlace(QString* error);
    // The file was removed while open: made again from what the open file still holds.
    void remake();
    bool refuse(WhenFull whenFull);

    QString m_path;
    qint64 m_maxBytes;
    QFile m_file;
    QString m_problem;
    std::optional<qint64> m_diskBytes;
    bool m_diskFull = false; // the last failed write found no room
    // Positions count every byte ever written; m_base is the one at the start of the file.
    qint64 m_base = 0;
    qint64 m_head = 0; // first message not released
    qint64 m_read = 0; // next message to hand out
    qint64 m_end = 0;
    qint64 m_count = 0; // messages not released; damaged lines are not messages
    qint64 m_dropped = 0;
    qint64 m_damaged = 0;
};

} // namespace fleet
