#include "support/TestWindow.h"

#include <QDir>
#include <QFile>

TestWindow::TestWindow(const QByteArray& commSet, const QByteArray& modSet, Files moreFiles, const TransportFactory& transport)
{
    start(transport ? transport(dir.path()) : nullptr, commSet, modSet, moreFiles);
}

TestWindow::TestWindow(serial::SerialTransport* transport, const QByteArray& commSet, const QByteArray& modSet, Files moreFiles)
{
    start(transport, commSet, modSet, moreFiles);
}

void TestWindow::start(serial::SerialTransport* transport, const QByteArray& commSet, const QByteArray& modSet, Files moreFiles)
{
    for (const auto& [name, content] : moreFiles)
        writeFile(name, content);
    if (!commSet.isEmpty())
        writeFile(QStringLiteral("comm.set"), commSet);
    if (!modSet.isEmpty())
        writeFile(QStringLiteral("ModSet.set"), modSet);
    if (!transport)
        transport = line = new ScriptedTransport;
    window = std::make_unique<window::ToolWindow>(transport, dialogs, dir.path());
    window->Load();
}

QString TestWindow::path(const QString& name) const
{
    return QDir(dir.path()).filePath(name);
}

void TestWindow::writeFile(const QString& name, const QByteArray& content)
{
    QFile file(path(name));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
}

QByteArray TestWindow::readFile(const QString& name) const
{
    QFile file(path(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QStringList TestWindow::sentFrames() const
{
    QStringList frames;
    for (const QByteArray& bytes : line->sent)
        frames << QString::fromLatin1(bytes.toHex(' ').toUpper());
    return frames;
}

QByteArray HexBytes(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

QByteArray WithChecksum(const QByteArray& bytes)
{
    serial::Bytes frame(bytes.begin(), bytes.end());
    serial::AppendCrc(frame);
    return QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size()));
}

QByteArray HexFrame(const char* hex)
{
    return WithChecksum(HexBytes(hex));
}
