// The English translation covers the interface: every message of the translation file is finished,
// English and keeps its placeholders; every Chinese text in the sources is the text of a translate
// call and has its message in the file, but for the few that are data.

#include "support/ChineseText.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

const QString TranslationFile = QStringLiteral(SOURCE_DIR "/translations/qxtool_en.ts");

// Chinese texts that are data, not interface, by file under src/ and text.
const QSet<QPair<QString, QString>> DataTexts{
    {QStringLiteral("ui/LoginWindow.cpp"), QStringLiteral("黑体")}, // a font's name
};

struct Token {
    enum Kind { Word, String, Punctuation } kind;
    QString text; // a string literal decoded, adjacent ones joined
    int line;
};

QChar Escaped(QChar c)
{
    switch (c.unicode()) {
    case 'n': return QLatin1Char('\n');
    case 'r': return QLatin1Char('\r');
    case 't': return QLatin1Char('\t');
    default: return c; // \" \\ \'
    }
}

// The tokens of C++ code without comments and preprocessor lines: words (names and numbers),
// string literals and single punctuation characters.
QList<Token> Tokens(const QString& code)
{
    QList<Token> tokens;
    int line = 1;
    bool lineStart = true;
    qsizetype i = 0;
    const qsizetype n = code.size();
    auto skipTo = [&](qsizetype end) {
        line += int(code.mid(i, end - i).count(QLatin1Char('\n')));
        i = end;
    };
    while (i < n) {
        const QChar c = code[i];
        if (c == QLatin1Char('\n')) {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (lineStart && c == QLatin1Char('#')) {
            skipTo(code.indexOf(QLatin1Char('\n'), i) < 0 ? n : code.indexOf(QLatin1Char('\n'), i));
            continue;
        }
        lineStart = false;
        const QStringView rest = QStringView(code).mid(i);
        if (rest.startsWith(u"//")) {
            const qsizetype end = code.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
        } else if (rest.startsWith(u"/*")) {
            const qsizetype end = code.indexOf(QStringLiteral("*/"), i + 2);
            skipTo(end < 0 ? n : end + 2);
        } else if (rest.startsWith(u"R\"")) {
            const qsizetype open = code.indexOf(QLatin1Char('('), i + 2);
            const QString close = QLatin1Char(')') + code.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const qsizetype end = code.indexOf(close, open);
            tokens.append({Token::String, code.mid(open + 1, end - open - 1), line});
            skipTo(end + close.size());
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            QString text;
            qsizetype j = i + 1;
            for (; j < n && code[j] != c; ++j)
                text += code[j] == QLatin1Char('\\') ? Escaped(code[++j]) : code[j];
            if (c == QLatin1Char('"'))
                tokens.append({Token::String, text, line});
            i = j + 1;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
            qsizetype j = i;
            // A digit separator (60'000) belongs to its number.
            while (j < n && (code[j].isLetterOrNumber() || code[j] == QLatin1Char('_')
                             || (code[j] == QLatin1Char('\'') && code[i].isDigit() && j + 1 < n && code[j + 1].isDigit())))
                ++j;
            tokens.append({Token::Word, code.mid(i, j - i), line});
            i = j;
        } else {
            tokens.append({Token::Punctuation, QString(c), line});
            ++i;
        }
    }
    // Adjacent literals are one.
    QList<Token> joined;
    for (const Token& token : tokens) {
        if (token.kind == Token::String && !joined.isEmpty() && joined.last().kind == Token::String)
            joined.last().text += token.text;
        else
            joined.append(token);
    }
    return joined;
}

bool Is(const QList<Token>& tokens, qsizetype k, const QString& text)
{
    return k >= 0 && tokens[k].kind != Token::String && tokens[k].text == text;
}

// Whether the literal at k is the text of tr("..."), QT_TR_NOOP("..."), translate("context", "...")
// or QT_TRANSLATE_NOOP("context", "...").
bool IsTranslated(const QList<Token>& tokens, qsizetype k)
{
    if (Is(tokens, k - 1, QStringLiteral("(")))
        return Is(tokens, k - 2, QStringLiteral("tr")) || Is(tokens, k - 2, QStringLiteral("QT_TR_NOOP"));
    return Is(tokens, k - 1, QStringLiteral(",")) && k >= 2 && tokens[k - 2].kind == Token::String
        && Is(tokens, k - 3, QStringLiteral("("))
        && (Is(tokens, k - 4, QStringLiteral("translate")) || Is(tokens, k - 4, QStringLiteral("QT_TRANSLATE_NOOP")));
}

struct Message {
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or none
};

QList<Message> ReadTranslation(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QXmlStreamReader xml(&file);
    QList<Message> messages;
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name")
            context = xml.readElementText();
        else if (xml.name() == u"message")
            messages.append({context, {}, {}, {}});
        else if (xml.name() == u"source")
            messages.last().source = xml.readElementText();
        else if (xml.name() == u"translation") {
            messages.last().type = xml.attributes().value(QStringLiteral("type")).toString();
            // Numerus forms included: a count's plural forms, all of them together.
            messages.last().translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

QSet<QString> Placeholders(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    QSet<QString> found;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text))
        found.insert(match.captured());
    return found;
}

} // namespace

class TestTranslation : public QObject {
    Q_OBJECT
private slots:
    void everyMessageIsTranslated()
    {
        QString error;
        const QList<Message> messages = ReadTranslation(TranslationFile, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(messages.size() > 200);
        for (const Message& m : messages) {
            const QString where = m.context + QStringLiteral(": ") + m.source;
            QVERIFY2(m.type.isEmpty(), qPrintable(QStringLiteral("%1 is %2").arg(where, m.type)));
            QVERIFY2(!m.translation.trimmed().isEmpty(), qPrintable(where + QStringLiteral(" has no translation")));
            QVERIFY2(!HasChinese(m.translation), qPrintable(where + QStringLiteral(" -> ") + m.translation));
            QVERIFY2(Placeholders(m.translation) == Placeholders(m.source), qPrintable(where + QStringLiteral(" -> ") + m.translation));
            // A mnemonic of the source ("用户名(&U):") stays one in the translation.
            QVERIFY2(m.source.contains(QLatin1String("(&")) == m.translation.contains(QLatin1Char('&')),
                     qPrintable(where + QStringLiteral(" -> ") + m.translation));
        }
    }

    void noChineseTextEscapesTranslation()
    {
        QString error;
        QSet<QString> sources;
        for (const Message& m : ReadTranslation(TranslationFile, &error))
            sources.insert(m.source);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        const QDir root(QStringLiteral(SOURCE_DIR "/src"));
        QStringList unwrapped, missing;
        int translated = 0;
        QDirIterator it(root.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString relative = root.relativeFilePath(path);
            const QList<Token> tokens = Tokens(QString::fromUtf8(file.readAll()));
            for (qsizetype k = 0; k < tokens.size(); ++k) {
                const Token& token = tokens[k];
                if (token.kind != Token::String || !HasChinese(token.text))
                    continue;
                const QString where = QStringLiteral("%1:%2 \"%3\"").arg(relative).arg(token.line).arg(token.text);
                if (IsTranslated(tokens, k)) {
                    ++translated;
                    if (!sources.contains(token.text))
                        missing.append(where);
                } else if (!DataTexts.contains({relative, token.text})) {
                    unwrapped.append(where);
                }
            }
        }
        QVERIFY2(translated > 200, "the sources' translate calls were not found");
        QVERIFY2(unwrapped.isEmpty(), qPrintable(QStringLiteral("not wrapped for translation:\n") + unwrapped.join(QLatin1Char('\n'))));
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in %1 (run the update_translations target):\n%2")
                                                   .arg(TranslationFile, missing.join(QLatin1Char('\n')))));
    }

    // The scanner itself, on the forms the sources use.
    void scannerFindsWrappedAndBareTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("wrapped");
        QTest::newRow("tr") << QStringLiteral("x = tr(\"关\");") << true;
        QTest::newRow("translate") << QStringLiteral("QCoreApplication::translate(\"Ctx\", \"关\")") << true;
        QTest::newRow("noop table") << QStringLiteral("{QT_TRANSLATE_NOOP(\"Ctx\", \"关\"), QT_TR_NOOP(\"关\")}") << true;
        QTest::newRow("joined lines") << QStringLiteral("tr(\"a\"\n   \"关\")") << true;
        QTest::newRow("bare") << QStringLiteral("QStringLiteral(\"关\")") << false;
        QTest::newRow("after a digit separator") << QStringLiteral("int a = 60'000; f(\"关\");") << false;
        QTest::newRow("other call's argument") << QStringLiteral("tr(\"a\").arg(\"关\")") << false;
    }
    void scannerFindsWrappedAndBareTexts()
    {
        QFETCH(QString, code);
        QFETCH(bool, wrapped);
        const QList<Token> tokens = Tokens(QStringLiteral("// \"注释\"\n/* \"注释\" */\n#include \"头.h\"\n") + code);
        int found = 0;
        for (qsizetype k = 0; k < tokens.size(); ++k) {
            if (tokens[k].kind == Token::String && HasChinese(tokens[k].text)) {
                ++found;
                QCOMPARE(IsTranslated(tokens, k), wrapped);
            }
        }
        QVERIFY(found > 0);
    }
};

QTEST_GUILESS_MAIN(TestTranslation)
#include "tst_translation.moc"
