#include "core/SettingsFolder.h"

#include "core/BuildInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace core {

namespace {

bool SameFolder(const QString& a, const QString& b)
{
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

} // namespace

QString UserSettingsFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("qxtool"));
}

QString ChooseSettingsFolder(const QString& givenFolder, const QString& programFolder, const QString& userFolder)
{
    if (!givenFolder.isEmpty())
        return givenFolder;
    // Even where root may write, the installed program's folder belongs to the package manager.
    if (!SameFolder(programFolder, QStringLiteral(QX_INSTALLED_PROGRAM_FOLDER)) && IsWritableFolder(programFolder))
        return programFolder;
    return userFolder;
}

FolderProblem PrepareSettingsFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return FolderProblem::CannotCreate;
    return IsWritableFolder(folder) ? FolderProblem::None : FolderProblem::NotWritable;
}

bool IsWritableFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-test-XXXXXX")));
    return probe.open();
}

} // namespace core
