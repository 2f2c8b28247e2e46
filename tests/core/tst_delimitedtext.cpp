#include "core/DelimitedText.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList readAll(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    core::DelimitedReader reader(&buffer);
    QStringList fields;
    while (auto field = reader.nextField())
        fields << *field;
    return fields;
}

} // namespace

class TestDelimitedText : public QObject {
    Q_OBJECT
private slots:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("settings") << QByteArray("4,9600\r\n") << QStringList{"4", "9600"};
        QTest::newRow("quoted with comma") << QByteArray("\"a, b\",\"c\"\r\n") << QStringList{"a, b", "c"};
        QTest::newRow("blanks and blank lines") << QByteArray("  1 ,\r\n\r\n  \"x\"\r\n") << QStringList{"1", "x"};
        QTest::newRow("serial file") << QByteArray("2\r\n\"28 FF 64 1E 0F 16 03 9A\"\r\n\"\"\r\n")
                                     << QStringList{"2", "28 FF 64 1E 0F 16 03 9A", ""};
        QTest::newRow("unquoted lines, LF only") << QByteArray("1\n28 1C 7A 5B 06 00 00 75\n") << QStringList{"1", "28 1C 7A 5B 06 00 00 75"};
        QTest::newRow("doubled quote") << QByteArray("\"say \"\"hi\"\"\"\r\n") << QStringList{"say \"hi\""};
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF\"用户\",\"1\"\r\n") << QStringList{"用户", "1"};
        QTest::newRow("mark inside the data") << QByteArray("1,\"\xEF\xBB\xBF" "7\"\r\n")
                                              << QStringList{"1", QChar(0xFEFF) + QStringLiteral("7")};
        QTest::newRow("cut inside quotes") << QByteArray("\"a\",\"b") << QStringList{"a"};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void reading()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, fields);
        QCOMPARE(readAll(data), fields);
    }

    void numbersFitSixteenBits()
    {
        QBuffer buffer;
        buffer.setData("32767,-32768,32768,x,7");
        buffer.open(QIODevice::ReadOnly);
        core::DelimitedReader reader(&buffer);
        QCOMPARE(reader.nextInt16(), std::optional<qint16>(32767));
        QCOMPARE(reader.nextInt16(), std::optional<qint16>(-32768));
        QVERIFY(!reader.nextInt16());
        QVERIFY(!reader.nextInt16());
        QCOMPARE(reader.nextInt16(), std::optional<qint16>(7));
        QVERIFY(reader.atEnd());
    }

    // What the writer writes reads back unchanged, whatever the text holds.
    void roundTrip()
    {
        // A zero-width no-break space (the byte-order mark's character) first is text, not a mark.
        const QStringList texts{"plain", "with, comma", "with \"quotes\"", "  spaces  ", "中文用户", QString(1000, 'x'), "",
                                QChar(0xFEFF) + QStringLiteral("zero-width first")};
        core::DelimitedWriter writer;
        for (const QString& text : texts)
            writer.text(text).number(-12).endRecord();
        QStringList expected;
        for (const QString& text : texts)
            expected << text << "-12";
        QCOMPARE(readAll(writer.data()), expected);
        QVERIFY(writer.data().startsWith("\"plain\",-12\r\n"));
    }

    void wholeFileWrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.set");
        QVERIFY(core::WriteWholeFile(path, "1,2\r\n"));
        QString error;
        QVERIFY(!core::WriteWholeFile(dir.filePath("missing/a.set"), "x", &error));
        QVERIFY(!error.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("1,2\r\n"));
    }
};

QTEST_APPLESS_MAIN(TestDelimitedText)
#include "tst_delimitedtext.moc"
