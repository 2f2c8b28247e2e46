#include "cli/Output.h"

#include "core/DelimitedText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace cli {

namespace {

QString CsvName(const OutputColumn& column)
{
    return column.csv.isEmpty() ? column.title : column.csv;
}

QString JsonKey(const OutputColumn& column)
{
    return column.json.isEmpty() ? CsvName(column) : column.json;
}

QString Shown(const OutputCell& cell)
{
    if (!cell.shown.isEmpty() || cell.value.isUndefined())
        return cell.shown;
    if (cell.value.isDouble())
        return QString::number(cell.value.toDouble());
    return cell.value.toVariant().toString();
}

void TableText(QTextStream& out, const Output& output)
{
    if (!output.heading.isEmpty())
        out << output.heading << '\n';
    if (output.record) {
        for (qsizetype c = 0; !output.rows.isEmpty() && c < output.columns.size(); ++c)
            out << output.columns[c].title << "  " << Shown(output.rows.front()[c]) << '\n';
        return;
    }
    QList<TextTable::Column> columns;
    for (const OutputColumn& column : output.columns)
        columns.append({column.title, column.align});
    TextTable table(columns);
    for (const QList<OutputCell>& row : output.rows) {
        QStringList cells;
        for (const OutputCell& cell : row)
            cells << Shown(cell);
        table.addRow(cells);
    }
    out << table.text();
}

QByteArray CsvText(const Output& output)
{
    core::DelimitedWriter writer;
    for (const OutputColumn& column : output.columns)
        writer.text(CsvName(column));
    writer.endRecord();
    for (const QList<OutputCell>& row : output.rows) {
        for (const OutputCell& cell : row) {
            if (cell.value.isBool())
                writer.number(cell.value.toBool());
            else if (cell.value.isDouble())
                writer.number(qint64(cell.value.toDouble()));
            else if (!cell.shown.isEmpty() || !cell.value.isString())
                writer.text(cell.shown);
            else
                writer.text(cell.value.toString());
        }
        writer.endRecord();
    }
    return writer.data();
}

QJsonObject JsonOf(const Output& output)
{
    QJsonObject json = output.keys;
    QJsonArray rows;
    for (const QList<OutputCell>& row : output.rows) {
        QJsonObject object;
        for (qsizetype c = 0; c < output.columns.size(); ++c)
            if (!row[c].value.isUndefined())
                object.insert(JsonKey(output.columns[c]), row[c].value);
        if (output.rowsKey.isEmpty()) {
            for (auto it = object.begin(); it != object.end(); ++it)
                json.insert(it.key(), it.value());
            return json;
        }
        rows.append(object);
    }
    json.insert(output.rowsKey, rows);
    return json;
}

} // namespace

void Render(QTextStream& out, Format format, const Output& output)
{
    switch (format) {
    case Format::Table:
        TableText(out, output);
        break;
    case Format::Csv:
        out << QString::fromUtf8(output.csv ? *output.csv : CsvText(output));
        break;
    case Format::Json:
        out << QJsonDocument(output.json ? *output.json : JsonOf(output)).toJson(QJsonDocument::Compact) << '\n';
        break;
    }
    out << Qt::flush;
}

} // namespace cli
