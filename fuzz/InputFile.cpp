#include "InputFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

QString InputFolder()
{
    // In memory where there is a memory file system: files written whole are synced to the disk,
    // which would make those readers' runs a hundred times slower.
    static const QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                          ? QStringLiteral("/dev/shm/qxfuzz-XXXXXX")
                                          : QDir::tempPath() + QStringLiteral("/qxfuzz-XXXXXX"));
    return folder.path();
}

InputFile::InputFile(const std::uint8_t* data, std::size_t size, const QString& name)
{
    static quint64 runs = 0;
    m_path = QStringLiteral("%1/%2-%3").arg(InputFolder(), QString::number(++runs), name);
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        qFatal("cannot write %s", qPrintable(m_path));
}

InputFile::~InputFile()
{
    QFile::remove(m_path);
}
