#include "ui/ColumnFit.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <algorithm>

namespace ui {

int CellTextMargin(const QTableView* table)
{
    // The item delegate keeps the focus frame's margin and a pixel on each side of the text; two more
    // keep a text off the grid line.
    return 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1) + 2;
}

void FitColumns(QTableView* table, const std::function<QStringList(int column)>& widestTexts)
{
    QHeaderView* header = table->horizontalHeader();
    const QFontMetrics metrics = table->fontMetrics();
    const int margin = CellTextMargin(table);
    for (int column = 0; column < header->count(); ++column) {
        int width = header->sectionSizeHint(column);
        for (const QString& text : widestTexts(column))
            width = std::max(width, metrics.horizontalAdvance(text) + margin);
        header->resizeSection(column, width);
    }
}

} // namespace ui
