#include "sim/PseudoTerminal.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace sim {

PseudoTerminal::~PseudoTerminal()
{
    close();
}

#ifdef Q_OS_UNIX

bool PseudoTerminal::open(QString* error)
{
    close();
    auto fail = [&](const char* step) {
        if (error)
            *error = QStringLiteral("%1 failed: %2")
                         .arg(QString::fromLatin1(step), QString::fromLocal8Bit(std::strerror(errno)));
        close();
        return false;
    };
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail("posix_openpt");
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail("grantpt/unlockpt");
    const char* name = ::ptsname(m_master);
    if (!name)
        return fail("ptsname");
    m_devicePath = QString::fromLocal8Bit(name);
    // Holding the slave open keeps the master readable between clients (no hang-up when the last one
    // closes) and lets us put the line in raw mode before anyone connects: no echo, no line editing.
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0)
        return fail("opening the slave device");
    termios settings{};
    if (::tcgetattr(m_slave, &settings) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&settings);
    if (::tcsetattr(m_slave, TCSANOW, &settings) != 0)
        return fail("tcsetattr");
    if (::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK) != 0)
        return fail("fcntl");
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PseudoTerminal::readAvailable);
    return true;
}

void PseudoTerminal::close()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
    m_devicePath.clear();
}

void PseudoTerminal::write(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0 && m_master >= 0) {
        const ssize_t written = ::write(m_master, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        // A full buffer means no client is reading: like a line with nobody listening, the bytes are lost.
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}

void PseudoTerminal::readAvailable()
{
    QByteArray bytes;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got > 0) {
            bytes.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    if (!bytes.isEmpty())
        emit bytesArrived(bytes);
}

#else

bool PseudoTerminal::open(QString* error)
{
    if (error)
        *error = QStringLiteral("pseudo-terminals are not available on this system; give a serial port with --port");
    return false;
}

void PseudoTerminal::close() {}

void PseudoTerminal::write(const QByteArray&) {}

void PseudoTerminal::readAvailable() {}

#endif

} // namespace sim
