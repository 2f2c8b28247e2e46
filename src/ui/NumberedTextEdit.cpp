#include "ui/NumberedTextEdit.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>

#include <algorithm>

namespace ui {

class LineNumberMargin : public QWidget {
public:
    explicit LineNumberMargin(NumberedTextEdit* editor)
        : QWidget(editor)
        , m_editor(editor)
    {
    }
    QSize sizeHint() const override { return {m_editor->lineNumberWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { m_editor->paintNumbers(event); }

private:
    NumberedTextEdit* m_editor;
};

namespace {
// Room between the numbers and the text, and at the margin's left edge.
constexpr int GapPx = 6;
} // namespace

NumberedTextEdit::NumberedTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_numbers(new LineNumberMargin(this))
{
    m_numbers->setObjectName(QStringLiteral("lineNumbers"));
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(lineNumberWidth(), 0, 0, 0); });
    connect(this, &QPlainTextEdit::updateRequest, this, &NumberedTextEdit::scrollNumbers);
    setViewportMargins(lineNumberWidth(), 0, 0, 0);
}

int NumberedTextEdit::lineNumberWidth() const
{
    const int digits = int(QString::number(std::max(1, blockCount())).size());
    return 2 * GapPx + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void NumberedTextEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect inside = contentsRect();
    m_numbers->setGeometry(inside.left(), inside.top(), lineNumberWidth(), inside.height());
}

void NumberedTextEdit::scrollNumbers(const QRect& rect, int dy)
{
    if (dy != 0)
        m_numbers->scroll(0, dy);
    else
        m_numbers->update(0, rect.y(), m_numbers->width(), rect.height());
    if (rect.contains(viewport()->rect()))
        setViewportMargins(lineNumberWidth(), 0, 0, 0);
}

void NumberedTextEdit::paintNumbers(QPaintEvent* event)
{
    QPainter painter(m_numbers);
    painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.setFont(font());
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int width = m_numbers->width() - GapPx;
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        if (block.isVisible() && top + height >= event->rect().top())
            painter.drawText(0, top, width, fontMetrics().height(), Qt::AlignRight, QString::number(block.blockNumber() + 1));
        top += height;
        block = block.next();
    }
}

} // namespace ui
