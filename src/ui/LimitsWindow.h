#pragma once
// The limits dialog: limits.ini as text with its line numbers, and its path; checked before it is saved.

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ui {

class LimitsWindow : public QWidget {
    Q_OBJECT
public:
    explicit LimitsWindow(QWidget* parent = nullptr);

    QLabel* lblLimitsPath = nullptr;
    QPlainTextEdit* txtLimits = nullptr;
    QPushButton* cmdLimitsSave = nullptr;
    QPushButton* cmdLimitsClose = nullptr;
};

} // namespace ui
