#include "support/ImportedList.h"

#include "sensors/SerialListFile.h"

#include <QPushButton>

QString ListSerial(int n)
{
    return QStringLiteral("28 1C %1 5B 06 00 00 75").arg(n, 2, 16, QLatin1Char('0')).toUpper();
}

QByteArray ListFile(int count, const QStringList& entries)
{
    return sensors::SerialListText(count, std::span<const QString>(entries.constData(), static_cast<std::size_t>(entries.size())));
}

QByteArray ListFile(const QStringList& entries)
{
    return ListFile(static_cast<int>(entries.size()), entries);
}

QStringList ListSerials(int n)
{
    QStringList entries;
    for (int i = 1; i <= n; ++i)
        entries << ListSerial(i);
    return entries;
}

void ImportList(TestWindow& w, const QByteArray& content, const QString& name)
{
    w.writeFile(name, content);
    w.dialogs.fileAnswers.append(w.path(name));
    w->cmdOpenFile->click();
}
