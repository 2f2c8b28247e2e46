#pragma once
// Column widths that show whole texts: each column as wide as its title and as the widest of the texts
// it can hold, measured in the table's own fonts, so that they fit in either language. Measuring a few
// known texts rather than every row keeps a long table quick to open.

#include <QStringList>
#include <functional>

class QTableView;

namespace ui {

// The margins a cell's text needs besides its own width.
int CellTextMargin(const QTableView* table);

// Sets every column of the table's model to fit its title and widestTexts(column).
void FitColumns(QTableView* table, const std::function<QStringList(int column)>& widestTexts);

} // namespace ui
