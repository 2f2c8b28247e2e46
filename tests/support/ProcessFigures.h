#pragma once
// What a process holds, read from /proc (Linux): its resident memory and its open files, for the
// tests and benchmarks that check a program gives back what a client made it take.

#include <QDir>
#include <QFile>
#include <QString>

// Resident memory in KiB of the process `pid` (this process for 0); -1 where /proc does not tell.
inline qint64 ResidentKib(qint64 pid = 0)
{
    QFile status(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The number of files the process `pid` has open; -1 where /proc does not tell.
inline int OpenFiles(qint64 pid)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    return fds.exists() ? int(fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size()) : -1;
}
