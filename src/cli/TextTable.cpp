#include "cli/TextTable.h"

#include <algorithm>

namespace cli {

int DisplayWidth(const QString& text)
{
    int width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // CJK ideographs and full-width forms; the texts shown here need no more than that.
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3)
                          || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
        width += wide ? 2 : 1;
    }
    return width;
}

TextTable::TextTable(QList<Column> columns)
    : m_columns(std::move(columns))
{
}

void TextTable::addRow(const QStringList& cells)
{
    m_rows.append(cells);
}

QString TextTable::text() const
{
    QList<int> widths;
    for (const Column& column : m_columns)
        widths.append(DisplayWidth(column.title));
    for (const QStringList& row : m_rows)
        for (qsizetype i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], DisplayWidth(row[i]));

    auto line = [&](const QStringList& cells) {
        QString out;
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            const QString cell = i < cells.size() ? cells[i] : QString();
            const QString pad(widths[i] - DisplayWidth(cell), QLatin1Char(' '));
            if (i > 0)
                out += QStringLiteral("  ");
            const bool last = i + 1 == m_columns.size();
            if (m_columns[i].align == Align::Right)
                out += pad + cell;
            else
                out += last ? cell : cell + pad;
        }
        return out + QLatin1Char('\n');
    };

    QStringList titles;
    for (const Column& column : m_columns)
        titles << column.title;
    QString out = line(titles);
    for (const QStringList& row : m_rows)
        out += line(row);
    return out;
}

} // namespace cli
