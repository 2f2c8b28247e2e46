#pragma once
// A plain-text editor with the number of each line in a margin on its left, so that a mistake
// reported for "line 12" is found at a glance.

#include <QPlainTextEdit>

namespace ui {

class NumberedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NumberedTextEdit(QWidget* parent = nullptr);

    // The margin that holds the numbers.
    QWidget* lineNumbers() const { return m_numbers; }
    // Wide enough for the digits of the last line's number.
    int lineNumberWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class LineNumberMargin;
    void paintNumbers(QPaintEvent* event);
    void scrollNumbers(const QRect& rect, int dy);

    QWidget* m_numbers;
};

} // namespace ui
