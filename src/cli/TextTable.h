#pragma once
// A plain text table for the terminal: columns padded to their widest cell, counting the width
// a terminal gives Chinese characters (two columns each), so "未接线" lines up with "25.00".

#include <QList>
#include <QString>
#include <QStringList>

namespace cli {

class TextTable {
public:
    // Numbers read best right-aligned, texts left-aligned.
    enum class Align { Left, Right };
    struct Column {
        QString title;
        Align align = Align::Right;
    };

    explicit TextTable(QList<Column> columns);
    void addRow(const QStringList& cells);
    QString text() const;

private:
    QList<Column> m_columns;
    QList<QStringList> m_rows;
};

// Terminal columns a text takes.
int DisplayWidth(const QString& text);

} // namespace cli
