#include "core/DelimitedText.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace core {

DelimitedReader::DelimitedReader(QIODevice* device)
    : m_device(device)
{
}

bool DelimitedReader::peek(char* c)
{
    if (!m_started) {
        m_started = true;
        // A UTF-8 byte-order mark is no part of the first field.
        if (m_device->peek(3) == QByteArray("\xEF\xBB\xBF"))
            m_device->skip(3);
    }
    return m_device->peek(c, 1) == 1;
}

bool DelimitedReader::take(char* c)
{
    if (!m_device->getChar(c))
        return false;
    if (*c == '\n')
        ++m_line;
    return true;
}

void DelimitedReader::skipBlanks()
{
    char c;
    while (peek(&c) && (c == ' ' || c == '\t' || c == '\r' || c == '\n'))
        take(&c);
}

bool DelimitedReader::endsField(char c)
{
    if (c == '\r') {
        char next;
        if (peek(&next) && next == '\n')
            take(&next);
        return true;
    }
    return c == ',' || c == '\n';
}

bool DelimitedReader::atEnd()
{
    skipBlanks();
    char c;
    return !peek(&c);
}

std::optional<QString> DelimitedReader::nextField()
{
    skipBlanks();
    char c;
    if (!peek(&c))
        return std::nullopt;
    m_fieldLine = m_line;

    QByteArray field;
    auto keep = [&field](char ch) {
        if (field.size() < MaxFieldBytes)
            field.append(ch);
    };
    if (c == '"') {
        m_device->skip(1);
        bool closed = false;
        while (take(&c)) {
            if (c == '"') {
                char next;
                if (peek(&next) && next == '"') {
                    m_device->skip(1);
                    keep('"');
                    continue;
                }
                closed = true;
                break;
            }
            keep(c);
        }
        if (!closed)
            return std::nullopt;
        // Whatever stands between the closing quote and the separator is not part of the field.
        while (take(&c) && !endsField(c)) {
        }
    } else {
        while (take(&c) && !endsField(c))
            keep(c);
        while (field.endsWith(' ') || field.endsWith('\t'))
            field.chop(1);
    }
    return DecodeFieldBytes(field);
}

std::optional<qint16> DelimitedReader::nextInt16()
{
    const auto field = nextField();
    if (!field)
        return std::nullopt;
    bool ok = false;
    const int value = field->trimmed().toInt(&ok, 10);
    if (!ok || value < -32768 || value > 32767)
        return std::nullopt;
    return static_cast<qint16>(value);
}

void DelimitedWriter::separate()
{
    if (m_recordOpen)
        m_data.append(',');
    m_recordOpen = true;
}

DelimitedWriter& DelimitedWriter::number(qint64 value)
{
    separate();
    m_data.append(QByteArray::number(value));
    return *this;
}

DelimitedWriter& DelimitedWriter::text(const QString& value)
{
    separate();
    m_data.append('"');
    m_data.append(value.toUtf8().replace("\"", "\"\""));
    m_data.append('"');
    return *this;
}

DelimitedWriter& DelimitedWriter::plain(QByteArrayView value)
{
    separate();
    m_data.append(value);
    return *this;
}

DelimitedWriter& DelimitedWriter::endRecord()
{
    m_data.append("\r\n");
    m_recordOpen = false;
    return *this;
}

QString DecodeFieldBytes(const QByteArray& bytes)
{
    // A byte-order mark at a field's start is text (the file's own is skipped before its first
    // field); the decoders would drop it, so that the writer's text did not read back unchanged.
    constexpr auto flags = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
    QStringDecoder utf8(QStringDecoder::Utf8, flags);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QStringDecoder(QStringDecoder::System, flags).decode(bytes);
}

bool WriteWholeFile(const QString& path, const QByteArray& data, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool AppendToFile(const QString& path, const QByteArray& data, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(data) != data.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace core
