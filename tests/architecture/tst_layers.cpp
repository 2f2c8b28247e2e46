// The direction of dependencies, read off the sources' include lines: programs -> window (the
// composition root) -> handlers -> the views (ui) and the domain; the domain knows no widget.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <functional>

namespace {

// Higher layers may include lower ones, never the reverse.
int LayerOf(const QString& folder)
{
    // paint draws on Qt Gui beside the views, for the window and for the report program alike.
    static const QHash<QString, int> layers{{QStringLiteral("ui"), 1}, {QStringLiteral("paint"), 1}, {QStringLiteral("handlers"), 2},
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

// The headers of Qt's window-system modules (Gui, Widgets, Charts), which the domain never
// includes: the companion and the simulator run on servers without them.
QSet<QString> WindowSystemHeaders()
{
    QSet<QString> names;
    for (const char* folder : {QT_GUI_INCLUDE_DIR, QT_WIDGETS_INCLUDE_DIR, QT_CHARTS_INCLUDE_DIR})
        for (const QString& name : QDir(QString::fromLocal8Bit(folder)).entryList(QDir::Files))
            names.insert(name);
    return names;
}

QStringList SourceFiles()
{
    QStringList paths;
    QDirIterator it(QStringLiteral(SOURCE_DIR "/src"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    return paths;
}

QString RelativePath(const QString& path)
{
    return QDir(QStringLiteral(SOURCE_DIR "/src")).relativeFilePath(path);
}

QString TextOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestLayers : public QObject {
    Q_OBJECT
private slots:
    void includesPointDownwards()
    {
        const QSet<QString> windowSystemHeaders = WindowSystemHeaders();
        for (const char* name : {"QWidget", "QColor", "QChart"})
            QVERIFY2(windowSystemHeaders.contains(QString::fromLatin1(name)), name);

        QStringList violations;
        int files = 0;
        for (const QString& path : SourceFiles()) {
            const QString relative = RelativePath(path);
            const int layer = LayerOf(FolderOf(relative));
            ++files;
            for (const Include& include : IncludesOf(path)) {
                const QString where = QStringLiteral("%1:%2 includes %3").arg(relative).arg(include.line).arg(include.header);
                if (!include.angled && include.header.contains(QLatin1Char('/'))
                    && LayerOf(FolderOf(include.header)) > layer)
                    violations << where;
                if (include.angled && layer == 0 && windowSystemHeaders.contains(include.header.section(QLatin1Char('/'), -1)))
                    violations << where + QStringLiteral(" (a window-system header in the domain)");
            }
        }
        QVERIFY(files > 50);
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QLatin1Char('\n'))));
    }

    // The procedures decide what to ask and take what came: no line, timer or widget of their own.
    // The companion is a front-end like the window: no other domain folder reaches into it.
    void proceduresAndTheCompanionKeepApart()
    {
        static const QStringList notInProcedures{QStringLiteral("QTimer"), QStringLiteral("QEventLoop"),
                                                 QStringLiteral("QThread"), QStringLiteral("QIODevice")};
        QStringList violations;
        for (const QString& path : SourceFiles()) {
            const QString relative = RelativePath(path);
            const QString folder = FolderOf(relative);
            for (const Include& include : IncludesOf(path)) {
                const QString where = QStringLiteral("%1:%2 includes %3").arg(relative).arg(include.line).arg(include.header);
                const QString name = include.header.section(QLatin1Char('/'), -1);
                if (folder == QLatin1String("procedures")
                    && (notInProcedures.contains(name) || name.endsWith(QLatin1String("Transport.h"))
                        || include.header == QLatin1String("serial/ModuleClient.h")
                        || include.header == QLatin1String("serial/SerialControl.h")))
                    violations << where;
                if (LayerOf(folder) == 0 && folder != QLatin1String("cli") && FolderOf(include.header) == QLatin1String("cli")
                    && !include.angled)
                    violations << where;
            }
        }
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QLatin1Char('\n'))));
    }

    // No folder depends on itself through others: each one can be read, built and tested above
    // the folders it includes.
    void foldersFormNoCircle()
    {
        QMap<QString, QSet<QString>> uses;
        for (const QString& path : SourceFiles()) {
            const QString folder = FolderOf(RelativePath(path));
            for (const Include& include : IncludesOf(path))
                if (!include.angled && include.header.contains(QLatin1Char('/')) && FolderOf(include.header) != folder)
                    uses[folder].insert(FolderOf(include.header));
        }
        // Depth-first: a folder met again while it is still being walked closes a circle.
        QStringList walking;
        QSet<QString> done;
        QStringList circles;
        std::function<void(const QString&)> walk = [&](const QString& folder) {
            if (done.contains(folder))
                return;
            if (walking.contains(folder)) {
                circles << (walking.mid(walking.indexOf(folder)) << folder).join(QStringLiteral(" -> "));
                return;
            }
            walking << folder;
            for (const QString& used : uses.value(folder))
                walk(used);
            walking.removeLast();
            done.insert(folder);
        };
        for (const QString& folder : uses.keys())
            walk(folder);
        QVERIFY(uses.value(QStringLiteral("window")).contains(QStringLiteral("handlers")));
        QVERIFY2(circles.isEmpty(), qPrintable(circles.join(QLatin1Char('\n'))));
    }

    // A name says where it lives: every file declares what it declares in the namespace named as
    // its folder; other namespaces appear only to declare their classes ahead. Programs hold main().
    void namespaceNamedAsTheFolder()
    {
        static const QRegularExpression opening(QStringLiteral("^namespace (\\w*) ?\\{$"));
        static const QRegularExpression forwardBlock(QStringLiteral("^namespace \\w+ \\{\\n((class|struct) \\w+;\\n)+\\}"),
                                                     QRegularExpression::MultilineOption);
        QStringList violations;
        for (const QString& path : SourceFiles()) {
            const QString relative = RelativePath(path);
            const QString folder = FolderOf(relative);
            if (folder == QLatin1String("programs"))
                continue;
            QString text = TextOf(path);
            text.remove(forwardBlock);
            // Namespaces nested in the folder's own (groups of constants) are its business.
            int depth = 0;
            bool declares = false;
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                const QRegularExpressionMatch match = opening.match(line);
                if (match.hasMatch()) {
                    const QString name = match.captured(1);
                    if (depth == 0 && name == folder)
                        declares = true;
                    else if (depth == 0 && !name.isEmpty())
                        violations << relative + QStringLiteral(" opens namespace ") + name;
                    ++depth;
                } else if (line.startsWith(QLatin1String("} // namespace"))) {
                    --depth;
                }
            }
            if (!declares)
                violations << relative + QStringLiteral(" declares nothing in namespace ") + folder;
        }
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
