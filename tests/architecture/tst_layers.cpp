// The direction of dependencies, read off the sources' include lines: programs -> window (the
// composition root) -> handlers -> the views (ui) and the domain; the domain knows no widget.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Higher layers may include lower ones, never the reverse.
int LayerOf(const QString& folder)
{
    static const QHash<QString, int> layers{{QStringLiteral("ui"), 1}, {QStringLiteral("handlers"), 2},
                                            {QStringLiteral("window"), 3}, {QStringLiteral("programs"), 4}};
    return layers.value(folder, 0); // every other folder is domain
}

QString FolderOf(const QString& relativePath)
{
    return relativePath.section(QLatin1Char('/'), 0, 0);
}

struct Include {
    QString header;
    bool angled;
    int line;
};

QList<Include> IncludesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]"));
    QList<Include> found;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const auto match = include.match(QString::fromUtf8(file.readLine()));
        if (match.hasMatch())
            found.append({match.captured(2), match.captured(1) == QLatin1String("<"), lineNumber});
    }
    return found;
}

QSet<QString> WidgetHeaders()
{
    QSet<QString> names;
    for (const QString& name : QDir(QStringLiteral(QT_WIDGETS_INCLUDE_DIR)).entryList(QDir::Files))
        names.insert(name);
    names.insert(QStringLiteral("QtWidgets"));
    return names;
}

} // namespace

class TestLayers : public QObject {
    Q_OBJECT
private slots:
    void includesPointDownwards()
    {
        const QDir sources(QStringLiteral(SOURCE_DIR "/src"));
        const QSet<QString> widgetHeaders = WidgetHeaders();
        QVERIFY2(widgetHeaders.contains(QStringLiteral("QWidget")), "the QtWidgets headers were not found");

        QStringList violations;
        int files = 0;
        QDirIterator it(sources.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = sources.relativeFilePath(path);
            const int layer = LayerOf(FolderOf(relative));
            ++files;
            for (const Include& include : IncludesOf(path)) {
                const QString where = QStringLiteral("%1:%2 includes %3").arg(relative).arg(include.line).arg(include.header);
                if (!include.angled && include.header.contains(QLatin1Char('/'))
                    && LayerOf(FolderOf(include.header)) > layer)
                    violations << where;
                if (include.angled && layer == 0 && widgetHeaders.contains(include.header.section(QLatin1Char('/'), -1)))
                    violations << where + QStringLiteral(" (a widget header in the domain)");
            }
        }
        QVERIFY(files > 50);
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
