#pragma once
// The serial-number list file: a count, then that many serial-number texts, in the tool's
// delimited text format (the file the serial-number save writes, or one typed by hand).
// Reading stops at the first fault and keeps everything read before it.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QIODevice;

namespace sensors {

// The list holds entries 1 to 128.
constexpr int MaxImportedEntries = 128;

// No serial-number text comes near this; a longer entry is a damaged or foreign file, and listing
// it would only flood the observation window.
constexpr qsizetype MaxEntryLength = 1024;

// An entry's bytes: the text split at every single space (two spaces in a row give an empty field;
// an empty entry gives none).
QStringList SerialFields(const QString& entry);

// One byte of a serial-number text (upper or lower case, leading zeros allowed, blanks around it
// trimmed), as read from a list entry or typed into the window's serial-number boxes.
std::optional<std::uint8_t> HexByte(const QString& text);

enum class EntryMark {
    Valid,
    // Listed with " [无效]", stored and writable all the same.
    Invalid,
    // Fewer than seven fields, or too long: the import stops at it.
    Malformed,
};

// Valid when byte 0 is "28", bytes 5 and 6 are "00", and bytes 1 and 2 are not both "00".
EntryMark MarkOf(const QString& entry);

enum class ImportFault {
    None,
    // The file ended, or its first field is no whole number within 16 bits.
    NoCount,
    // The count is below 0: no list holds fewer than no serial numbers.
    NegativeCount,
    // The file ended before the declared number of entries.
    FileEnded,
    // More entries declared than may be read: that many were read.
    TooManyEntries,
    // The last entry read is malformed.
    MalformedEntry,
};

struct ImportedEntry {
    QString text;
    EntryMark mark = EntryMark::Valid;
};

struct ImportReading {
    // The declared count, as read; nothing when the count could not be read.
    std::optional<qint16> count;
    // The line the count stands on.
    int countLine = 1;
    // Entries 1, 2, ... in file order, up to the fault.
    QList<ImportedEntry> entries;
    ImportFault fault = ImportFault::None;
};

// Reads field by field: never more than the count and `maxEntries` entries, whatever the file's size.
// The window's list holds 128; the command-line companion writes up to a channel's 160 positions.
ImportReading ReadImportFile(QIODevice* device, int maxEntries = MaxImportedEntries);

} // namespace sensors
