#pragma once

class QLineEdit;

// Shows each character of the box as "*", whatever the style's own password character.
void ShowAsStars(QLineEdit* box);
