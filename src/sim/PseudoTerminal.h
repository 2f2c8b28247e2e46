#pragma once
// A pseudo-terminal whose far end (the slave device) any serial client can open like a port, so the
// simulated module can be reached from other programs. POSIX only: elsewhere open() says it is unavailable.

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace sim {

class PseudoTerminal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PseudoTerminal() override;

    // Creates the pair in raw mode; on failure returns false and says why.
    bool open(QString* error);
    void close();
    // The device the clients open, such as /dev/pts/3.
    QString devicePath() const { return m_devicePath; }
    void write(const QByteArray& bytes);

signals:
    void bytesArrived(const QByteArray& bytes);

private:
    void readAvailable();

    int m_master = -1;
    int m_slave = -1;
    QString m_devicePath;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace sim
