#pragma once
// The one place the companion's results are printed: a table for the terminal, CSV or JSON, all
// three made from the same columns, rows and keys.

#include "cli/Arguments.h"
#include "cli/TextTable.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QTextStream>
#include <optional>

namespace cli {

struct OutputColumn {
    QString title{}; // the table's heading
    QString csv{};   // the CSV header's; empty: the title
    QString json{};  // the JSON key; empty: the CSV header's
    TextTable::Align align = TextTable::Align::Right;
};

struct OutputCell {
    QJsonValue value; // what JSON holds (undefined: left out), and CSV a number or truth value
    QString shown;    // how the table and CSV show a text (or a missing value); empty: as the value
};

struct Output {
    QList<OutputColumn> columns;
    QList<QList<OutputCell>> rows;
    // JSON: the keys around the rows, which go in an array under `rowsKey`; with no key, the one
    // row's fields join the keys.
    QJsonObject keys;
    QString rowsKey;
    // The table as "title  value" lines of the one row, not as a table.
    bool record = false;
    // Printed above the table.
    QString heading;
    // Where a format keeps a layout of its own (the reading log's lines, the comparison's CSV that the
    // window exports too, a reading's channels nested in JSON), the text made for it.
    std::optional<QByteArray> csv;
    std::optional<QJsonObject> json;
};

void Render(QTextStream& out, Format format, const Output& output);

} // namespace cli
