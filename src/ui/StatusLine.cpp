#include "ui/StatusLine.h"

#include <QPainter>

namespace ui {

StatusLine::StatusLine(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void StatusLine::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text); // what a screen reader says of it, as of a label
    update();
}

QSize StatusLine::sizeHint() const
{
    return {fontMetrics().averageCharWidth() * 40, fontMetrics().height() + 4};
}

void StatusLine::paintEvent(QPaintEvent*)
{
    // Drawn at its baseline: laying the text out into the rectangle costs more than drawing it.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics = fontMetrics();
    painter.drawText(QPoint(0, (height() - metrics.height()) / 2 + metrics.ascent()),
                     metrics.elidedText(m_text, Qt::ElideRight, width()));
}

} // namespace ui
