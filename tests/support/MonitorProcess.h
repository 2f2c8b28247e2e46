#pragma once
// qxcli monitor running beside a test, and the files tests write for it.

#include <QByteArray>
#include <QProcess>
#include <QString>

// Writes the file whole: its path, or empty when it cannot be written.
QString WriteFile(const QString& path, const QByteArray& text);

class MonitorProcess {
public:
    ~MonitorProcess() { terminate(); }
    bool start(const QString& config);
    // Standard error so far.
    QString err();
    bool waitForErr(const QString& text, int timeoutMs);
    // SIGTERM, as systemd stops it; the exit status, or -1 when it did not end by itself.
    int terminate();
    // The exit status once it ended by itself, or -1 when it did not within the time.
    int waitForExit(int timeoutMs);

private:
    QProcess m_process;
    QString m_err;
};
