#pragma once
// The serial-number list file: a count, then one quoted serial-number text per line. The save
// writes it and the import reads it back.

#include <QByteArray>
#include <QString>
#include <span>

namespace sensors {

// The count line, then the given entries, each quoted on a line of its own.
QByteArray SerialListText(qint64 count, std::span<const QString> entries);

// The name the list is saved under: ".txt" is added unless the name already ends in exactly that.
QString SerialListFileName(const QString& chosen);

} // namespace sensors
