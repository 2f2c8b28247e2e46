#include "serial/SerialDevices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace serial {

std::vector<SerialDevice> PresentSerialDevices()
{
    std::vector<SerialDevice> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        devices.push_back(SerialDevice{info.systemLocation(), {}, {}});
#ifndef Q_OS_WIN
    // udev's links: by-id names an adapter by vendor, model and serial number, so it stays the
    // same whichever ttyUSBn the kernel hands out this time.
    for (const QString& folder : {QStringLiteral("/dev/serial/by-id"), QStringLiteral("/dev/serial/by-path")}) {
        const bool stable = folder.endsWith(QLatin1String("by-id"));
        const auto links = QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& link : links) {
            const QString target = link.canonicalFilePath();
            for (SerialDevice& device : devices) {
                if (device.location != target)
                    continue;
                if (stable && device.stableName.isEmpty())
                    device.stableName = link.absoluteFilePath();
                else
                    device.aliases << link.absoluteFilePath();
            }
        }
    }
#endif
    return devices;
}

QString AccessHint(const QString& device)
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(device);
    if (::access(path.constData(), R_OK | W_OK) == 0 || errno != EACCES)
        return {};
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return {};
    const struct group* owner = ::getgrgid(info.st_gid);
    const QString group = owner ? QString::fromLocal8Bit(owner->gr_name) : QString::number(info.st_gid);
    const struct passwd* account = ::getpwuid(::getuid());
    const QString user = account ? QString::fromLocal8Bit(account->pw_name) : QString::number(::getuid());

    if ((info.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) {
        const struct passwd* deviceOwner = ::getpwuid(info.st_uid);
        return QCoreApplication::translate("SerialDevices", "没有权限打开 %1：只有用户 %2 能读写它。请让管理员修改该设备的权限。")
            .arg(device, deviceOwner ? QString::fromLocal8Bit(deviceOwner->pw_name) : QString::number(info.st_uid));
    }

#ifdef Q_OS_LINUX
    // Added to the group already, but this login still runs with the groups it started with.
    if (account) {
        int count = 64;
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        if (::getgrouplist(account->pw_name, account->pw_gid, groups.data(), &count) < 0) {
            groups.resize(static_cast<std::size_t>(count));
            ::getgrouplist(account->pw_name, account->pw_gid, groups.data(), &count);
        }
        groups.resize(static_cast<std::size_t>(std::max(count, 0)));
        if (std::find(groups.begin(), groups.end(), info.st_gid) != groups.end())
            return QCoreApplication::translate("SerialDevices", "没有权限打开 %1：用户 %2 已加入用户组 %3，但要重新登录后才生效。请注销并重新登录。")
                .arg(device, user, group);
    }
#endif
    return QCoreApplication::translate("SerialDevices", "没有权限打开 %1：它属于用户组 %2。请让管理员把用户 %3 加入该组（sudo usermod -aG %2 %3），然后重新登录。")
        .arg(device, group, user);
#else
    Q_UNUSED(device);
    return {};
#endif
}

bool NotASerialPort(const QString& device)
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(device);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return false;
    if (!S_ISCHR(info.st_mode))
        return true;
    const int descriptor = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return false;
    const bool terminal = ::isatty(descriptor) == 1;
    ::close(descriptor);
    return !terminal;
#else
    Q_UNUSED(device);
    return false;
#endif
}

} // namespace serial
