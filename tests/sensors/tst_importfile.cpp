#include "sensors/ImportFile.h"
#include "support/ImportedList.h"
#include "ui/ObservationWindow.h"

#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

using sensors::EntryMark;
using sensors::ImportFault;

namespace {

const QString FormatFault = QStringLiteral("输入的文件数据格式有误！请检查");
const QStringList StartBoxes{"40", "0", "0", "0", "0", "0", "0", "0"};

QStringList checkBoxes(TestWindow& w)
{
    QStringList texts;
    for (const QLineEdit* box : w->txtSenseSn)
        texts << box->text();
    return texts;
}

// The lines an import lists for entries, with the header.
QString listing(int count, const QStringList& lines)
{
    QString text = QStringLiteral("本次共导入%1个序列号\r\n").arg(count);
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QStringList quoted(const QStringList& entries)
{
    QStringList lines;
    for (const QString& entry : entries)
        lines << QLatin1Char('"') + entry + QLatin1Char('"');
    return lines;
}

QString numberColumn(int entries)
{
    QString text = QStringLiteral(" \r\n");
    for (int i = 1; i <= entries; ++i)
        text += QStringLiteral("%1\r\n").arg(i, 2, 10, QLatin1Char('0'));
    return text;
}

} // namespace

class TestImportFile : public QObject {
    Q_OBJECT
private slots:
    void hexBytes()
    {
        QCOMPARE(sensors::HexByte("28").value(), std::uint8_t(0x28));
        QCOMPARE(sensors::HexByte(" ff ").value(), std::uint8_t(0xFF));
        QCOMPARE(sensors::HexByte("0A").value(), std::uint8_t(0x0A));
        QVERIFY(!sensors::HexByte("100"));
        QVERIFY(!sensors::HexByte("G1"));
        QVERIFY(!sensors::HexByte(""));
        QVERIFY(!sensors::HexByte("-1"));
    }

    void marks_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<EntryMark>("mark");
        QTest::newRow("valid") << "28 1C 7A 5B 06 00 00 75" << EntryMark::Valid;
        QTest::newRow("one of bytes 1, 2 is 00") << "28 00 7A 5B 06 00 00 75" << EntryMark::Valid;
        QTest::newRow("bytes 1 and 2 are 00") << "28 00 00 5B 06 00 00 75" << EntryMark::Invalid;
        QTest::newRow("family code 10") << "10 1C 7A 5B 06 00 00 75" << EntryMark::Invalid;
        QTest::newRow("byte 5 not 00") << "28 1C 7A 5B 06 01 00 75" << EntryMark::Invalid;
        QTest::newRow("byte 6 written 0") << "28 1C 7A 5B 06 00 0 75" << EntryMark::Invalid;
        QTest::newRow("bytes 3, 4, 7 not looked at") << "28 1C ZZ ?? 06 00 00 x" << EntryMark::Valid;
        QTest::newRow("lower case") << "28 1c 7a 5b 06 00 00 75" << EntryMark::Valid;
        QTest::newRow("two spaces make an empty byte") << "28  1C 7A 5B 06 00 00" << EntryMark::Invalid;
        QTest::newRow("seven bytes") << "28 1C 7A 5B 06 00 00" << EntryMark::Valid;
        QTest::newRow("six bytes") << "28 1C 7A 5B 06 00" << EntryMark::Malformed;
        QTest::newRow("empty") << "" << EntryMark::Malformed;
        QTest::newRow("far too long") << "28 1C 7A 5B 06 00 00 " + QString(2000, 'A') << EntryMark::Malformed;
    }
    void marks()
    {
        QFETCH(QString, entry);
        QFETCH(EntryMark, mark);
        QCOMPARE(sensors::MarkOf(entry), mark);
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("count"); // -99999: no count
        QTest::addColumn<int>("entries");
        QTest::addColumn<ImportFault>("fault");
        const QByteArray valid = ListSerial(1).toLatin1();
        QTest::newRow("saved list of 20") << ListFile(ListSerials(20)) << 20 << 20 << ImportFault::None;
        QTest::newRow("130 declared") << ListFile(ListSerials(130)) << 130 << 128 << ImportFault::TooManyEntries;
        QTest::newRow("count 0") << ListFile(0, ListSerials(3)) << 0 << 0 << ImportFault::None;
        QTest::newRow("negative count") << ListFile(-3, ListSerials(3)) << -3 << 0 << ImportFault::NegativeCount;
        QTest::newRow("5 declared, 3 there") << ListFile(5, ListSerials(3)) << 5 << 3 << ImportFault::FileEnded;
        QTest::newRow("fewer declared than there") << ListFile(2, ListSerials(5)) << 2 << 2 << ImportFault::None;
        QTest::newRow("hand-typed, LF, commas")
            << "2\n" + valid + "," + valid + "\n" << 2 << 2 << ImportFault::None;
        QTest::newRow("UTF-8 with byte-order mark") << "\xEF\xBB\xBF" + ListFile(ListSerials(2)) << 2 << 2 << ImportFault::None;
        QTest::newRow("six-byte entry 2") << "3\r\n" + valid + "\r\n28 1C 7A 5B 06 00\r\n" + valid << 3 << 2
                                          << ImportFault::MalformedEntry;
        QTest::newRow("line of 100 kB") << "1\r\n" + QByteArray(100000, 'A') << 1 << 1 << ImportFault::MalformedEntry;
        QTest::newRow("empty file") << QByteArray() << -99999 << 0 << ImportFault::NoCount;
        QTest::newRow("count in letters") << QByteArray("twenty\r\n") << -99999 << 0 << ImportFault::NoCount;
        QTest::newRow("count a fraction") << QByteArray("2.5\r\n") << -99999 << 0 << ImportFault::NoCount;
        QTest::newRow("count beyond 16 bits") << ListFile(70000, ListSerials(1)) << -99999 << 0 << ImportFault::NoCount;
        QTest::newRow("count below 16 bits") << ListFile(-32769, ListSerials(1)) << -99999 << 0 << ImportFault::NoCount;
        QTest::newRow("largest count") << ListFile(32767, ListSerials(2)) << 32767 << 2 << ImportFault::FileEnded;
        QTest::newRow("binary") << QByteArray("\x00\xFF\xFE\x01\x80,\r\x1A", 8) << -99999 << 0 << ImportFault::NoCount;
        QTest::newRow("quote never closed") << QByteArray("1\r\n\"28 1C 7A 5B 06 00 00 75") << 1 << 0 << ImportFault::FileEnded;
    }
    void reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        QFETCH(int, entries);
        QFETCH(ImportFault, fault);
        QBuffer buffer(&content);
        buffer.open(QIODevice::ReadOnly);
        const sensors::ImportReading reading = sensors::ReadImportFile(&buffer);
        QCOMPARE(reading.count.has_value(), count != -99999);
        if (reading.count)
            QCOMPARE(*reading.count, count);
        QCOMPARE(reading.entries.size(), entries);
        QCOMPARE(reading.fault, fault);
    }

    // A file of any size is read no further than the 128th entry.
    void enormousFileIsNotReadWhole()
    {
        QByteArray content = "30000\r\n";
        const QByteArray line = "\"" + ListSerial(7).toLatin1() + "\"\r\n";
        for (int i = 0; i < 100000; ++i)
            content += line;
        QBuffer buffer(&content);
        buffer.open(QIODevice::ReadOnly);
        const sensors::ImportReading reading = sensors::ReadImportFile(&buffer);
        QCOMPARE(reading.fault, ImportFault::TooManyEntries);
        QCOMPARE(reading.entries.size(), 128);
        QVERIFY(buffer.pos() < 130 * line.size());
    }

    void savedListIsListed()
    {
        TestWindow w;
        w->Timer2->setEnabled(true);
        w->Timer7->setEnabled(true);
        QStringList entries = ListSerials(20);
        entries[2] = QStringLiteral("28 00 00 5B 06 00 00 75");
        entries[6] = QStringLiteral("10 1C 7A 5B 06 00 00 75");
        ImportList(w, ListFile(entries));

        QVERIFY(w.dialogs.messages.isEmpty());
        QCOMPARE(w.dialogs.fileRequests.size(), 1);
        const ui::FileDialogRequest& request = w.dialogs.fileRequests[0];
        QCOMPARE(request.title, QString("打开文件"));
        QCOMPARE(request.filter, QString("序列号文件 (*.txt)|*.txt|所有文件（*）|*.*"));
        QCOMPARE(request.initialFolder, w.context().appFolder + "/txt/");
        QCOMPARE(request.flags, 6156);
        QVERIFY(!w->Timer2->Enabled());
        QVERIFY(!w->Timer7->Enabled());

        QStringList lines = quoted(entries);
        lines[2] += " [无效]";
        lines[6] += " [无效]";
        ui::ObservationWindow sn(w->txtSn);
        QCOMPARE(sn.Text(), listing(20, lines));
        for (int offset = 0; offset < sn.Length(); offset += 7) {
            QCOMPARE(sn.ColorAt(offset), QColor(Qt::black));
            QVERIFY(!sn.BoldAt(offset));
        }
        QCOMPARE(ui::ObservationWindow(w->txtShowID).Text(), numberColumn(20));
        QVERIFY(w->txtShowID->isHidden());
        QCOMPARE(w.state().ImportedCount, qint16(20));
        for (int i = 1; i <= 20; ++i)
            QCOMPARE(w.state().ImportedSerials[i], entries[i - 1]);
        QCOMPARE(checkBoxes(w), entries[0].split(' '));
    }

    // What stays done when the import fails part way: nothing is rolled back.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("importedCount");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<int>("numbered");
        QTest::addColumn<QStringList>("boxes");
        const QString seven = QStringLiteral("28 1C 7A 5B 06 00 00");
        QTest::newRow("130 declared") << ListFile(ListSerials(130)) << 130 << listing(130, quoted(ListSerials(128)))
                                      << 128 << StartBoxes;
        QTest::newRow("count 0, entry 1 still empty") << ListFile(0, {}) << 0 << listing(0, {}) << 0 << StartBoxes;
        QTest::newRow("5 declared, 3 there") << ListFile(5, ListSerials(3)) << 5 << listing(5, quoted(ListSerials(3)))
                                             << 3 << StartBoxes;
        QTest::newRow("count no number") << QByteArray("x\r\n") << 0 << QString() << 0 << StartBoxes;
        QTest::newRow("empty file") << QByteArray() << 0 << QString() << 0 << StartBoxes;
        QTest::newRow("seven-byte entry 1") << ListFile({seven, ListSerial(2)}) << 2
                                            << listing(2, quoted({seven, ListSerial(2)})) << 2
                                            << seven.split(' ') + QStringList{"0"};
        QTest::newRow("six-byte entry 2") << ListFile({ListSerial(1), "28 1C", ListSerial(3)}) << 3
                                          << listing(3, quoted({ListSerial(1)})) << 2 << StartBoxes;
    }
    void failures()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, importedCount);
        QFETCH(QString, listed);
        QFETCH(int, numbered);
        QFETCH(QStringList, boxes);
        TestWindow w;
        ImportList(w, content);
        QCOMPARE(w.dialogs.texts(), QStringList{FormatFault});
        QCOMPARE(w.dialogs.messages[0].title, ui::ApplicationTitle);
        QCOMPARE(w.dialogs.messages[0].buttons, ui::MsgButtons::Ok);
        QCOMPARE(w.state().ImportedCount, qint16(importedCount));
        QCOMPARE(ui::ObservationWindow(w->txtSn).Text(), listed);
        QCOMPARE(ui::ObservationWindow(w->txtShowID).Text(), numberColumn(numbered));
        QCOMPARE(checkBoxes(w), boxes);
        if (numbered == 2 && importedCount == 3)
            QCOMPARE(w.state().ImportedSerials[2], QString("28 1C")); // stored though it failed
    }

    // Refused before anything is listed, naming the file and the count's line (blank lines before it counted).
    void negativeCountIsRefused()
    {
        TestWindow w;
        ImportList(w, ListFile({ListSerial(1)}), "one.txt");
        ImportList(w, "\r\n\r\n" + ListFile(-2, {ListSerial(5), ListSerial(6)}), "minus.txt");
        const QString detail = QStringLiteral("%1 第3行：序列号个数为-2，不能为负数")
                                   .arg(QDir::toNativeSeparators(w.path("minus.txt")));
        QCOMPARE(w.dialogs.texts(), QStringList{FormatFault + "\n" + detail});
        QCOMPARE(w.state().ImportedCount, qint16(1));
        QVERIFY(!ui::ObservationWindow(w->txtSn).Text().contains("-2"));
    }

    void cancelOrMissingFile()
    {
        TestWindow w;
        ui::ObservationWindow(w->txtSn).SetText("kept\r\n");
        w->cmdOpenFile->click(); // no answer: the dialog is cancelled
        QCOMPARE(w.dialogs.texts(), QStringList{FormatFault});
        QCOMPARE(ui::ObservationWindow(w->txtSn).Text(), QString("kept\r\n"));
        QCOMPARE(w->txtShowID->toPlainText(), QString());

        w.dialogs.fileAnswers.append(w.path("absent.txt"));
        w->cmdOpenFile->click();
        QCOMPARE(w.dialogs.texts(), (QStringList{FormatFault, FormatFault}));
        QCOMPARE(ui::ObservationWindow(w->txtSn).Text(), QString());
        QCOMPARE(ui::ObservationWindow(w->txtShowID).Text(), QString(" \r\n"));
    }

    void shorterImportKeepsTheTail()
    {
        TestWindow w;
        ImportList(w, ListFile(ListSerials(5)), "five.txt");
        ImportList(w, ListFile({ListSerial(9), ListSerial(8)}), "two.txt");
        QVERIFY(w.dialogs.messages.isEmpty());
        QCOMPARE(w.state().ImportedCount, qint16(2));
        const QStringList expected{"", ListSerial(9), ListSerial(8), ListSerial(3), ListSerial(4), ListSerial(5), ""};
        for (int i = 1; i <= 6; ++i)
            QCOMPARE(w.state().ImportedSerials[i], expected[i]);
        QCOMPARE(ui::ObservationWindow(w->txtSn).Text(), listing(2, quoted({ListSerial(9), ListSerial(8)})));
        QCOMPARE(checkBoxes(w), ListSerial(9).split(' '));
    }
};

QTEST_MAIN(TestImportFile)
#include "tst_importfile.moc"
