#pragma once
// A file of the test's own making in its temporary folder.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

// The file's path, or an empty text when it could not be written.
inline QString WriteTestFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return file.fileName();
}
