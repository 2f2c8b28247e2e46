#pragma once
// Screen readers' view of the value grid: each group frame lists its boxes and row labels as its
// accessible children, though they are painted by the group and are no widgets.

namespace ui {

// Installs the interfaces of the grid's groups and items, once, before the first group is made.
void InstallGridAccessibility();

} // namespace ui
