#pragma once

class QLineEdit;

namespace ui {

// Shows each character of the box as "*", whatever the style's own password character.
void ShowAsStars(QLineEdit* box);

} // namespace ui
