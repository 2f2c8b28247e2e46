#include "sensors/ImportFile.h"

#include "core/DelimitedText.h"

#include <cctype>

namespace sensors {

QStringList SerialFields(const QString& entry)
{
    // An empty entry has no bytes at all, not one empty byte.
    if (entry.isEmpty())
        return {};
    return entry.split(QLatin1Char(' '));
}

std::optional<std::uint8_t> HexByte(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 8)
        return std::nullopt;
    for (QChar c : trimmed)
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 127)
            return std::nullopt;
    bool ok = false;
    const uint value = trimmed.toUInt(&ok, 16);
    if (!ok || value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

EntryMark MarkOf(const QString& entry)
{
    if (entry.size() > MaxEntryLength)
        return EntryMark::Malformed;
    const QStringList bytes = SerialFields(entry);
    if (bytes.size() < 7)
        return EntryMark::Malformed;
    const QLatin1String zero("00");
    if (bytes[0] != QLatin1String("28") || bytes[5] != zero || bytes[6] != zero)
        return EntryMark::Invalid;
    if (bytes[1] == zero && bytes[2] == zero)
        return EntryMark::Invalid;
    return EntryMark::Valid;
}

ImportReading ReadImportFile(QIODevice* device, int maxEntries)
{
    ImportReading reading;
    core::DelimitedReader reader(device);
    reading.count = reader.nextInt16();
    reading.countLine = reader.fieldLine();
    if (!reading.count) {
        reading.fault = ImportFault::NoCount;
        return reading;
    }
    if (*reading.count < 0) {
        reading.fault = ImportFault::NegativeCount;
        return reading;
    }
    for (int i = 1; i <= *reading.count; ++i) {
        if (i > maxEntries) {
            reading.fault = ImportFault::TooManyEntries;
            return reading;
        }
        const auto field = reader.nextField();
        if (!field) {
            reading.fault = ImportFault::FileEnded;
            return reading;
        }
        const EntryMark mark = MarkOf(*field);
        reading.entries.append({*field, mark});
        if (mark == EntryMark::Malformed) {
            reading.fault = ImportFault::MalformedEntry;
            return reading;
        }
    }
    return reading;
}

} // namespace sensors
