#pragma once
// The comma-separated text format of every file the tool keeps: settings, user lists,
// serial-number lists and logs of readings. Writers quote text fields and end records with
// CR LF; readers take fields one after another, skipping blanks and line ends before each.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <optional>

namespace core {

class DelimitedReader {
public:
    // A field longer than this is cut off: no file of the tool has fields anywhere near it.
    static constexpr qsizetype MaxFieldBytes = 64 * 1024;

    explicit DelimitedReader(QIODevice* device);

    // The next field without its quotes; nothing at the end of the data or when the data
    // ends inside a quoted field.
    std::optional<QString> nextField();

    // The next field as a whole number within signed 16 bits.
    std::optional<qint16> nextInt16();

    // True when only blanks and line ends remain.
    bool atEnd();

    // The line (from 1) on which the field read last begins, for messages that name it.
    int fieldLine() const { return m_fieldLine; }

private:
    bool peek(char* c);
    // getChar that counts the line ends it takes.
    bool take(char* c);
    void skipBlanks();
    // A comma or a line end (CR LF taken whole) closes a field.
    bool endsField(char c);

    QIODevice* m_device;
    bool m_started = false;
    int m_line = 1;
    int m_fieldLine = 1;
};

class DelimitedWriter {
public:
    DelimitedWriter& number(qint64 value);
    // Text in double quotes; a quote inside is doubled so it reads back unchanged.
    DelimitedWriter& text(const QString& value);
    // A field as it stands, without quotes: a number already formatted, or an empty field.
    DelimitedWriter& plain(QByteArrayView value);
    DelimitedWriter& endRecord();
    const QByteArray& data() const { return m_data; }

private:
    void separate();
    QByteArray m_data;
    bool m_recordOpen = false;
};

// A field's bytes as text: UTF-8 when they are valid UTF-8, the local 8-bit code page otherwise.
QString DecodeFieldBytes(const QByteArray& bytes);

// Writes the file whole or not at all: a crash or a full disk never leaves half a file.
bool WriteWholeFile(const QString& path, const QByteArray& data, QString* error = nullptr);

// Appends whole records to a file, creating it when missing.
bool AppendToFile(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace core
