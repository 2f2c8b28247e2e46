#pragma once
// Which folder holds the settings files (comm.set, ModSet.set, login.set, startlogin.set, ports.map).

#include <QString>

namespace core {

// The tool's folder in the user's configuration folder, ~/.config/qxtool on Linux: the window's
// QStandardPaths::AppConfigLocation, named so that the companion, a program of another name, finds it too.
QString UserSettingsFolder();

// The folder given with --app-folder; else the program's folder, so that a copy run from a build or a
// USB stick keeps its files beside it as ever, unless the program is the installed one or may not
// write there; else the user's folder.
QString ChooseSettingsFolder(const QString& givenFolder, const QString& programFolder, const QString& userFolder);

enum class FolderProblem { None, CannotCreate, NotWritable };

// Creates the folder when it is missing and says whether settings can be saved in it.
FolderProblem PrepareSettingsFolder(const QString& folder);

// Tried with a file, since permission bits do not tell (read-only file systems, access lists, root).
bool IsWritableFolder(const QString& folder);

} // namespace core
