#include "ui/ObservationWindow.h"

#include <QTextCursor>
#include <QTextEdit>

namespace ui {

ObservationWindow::ObservationWindow(QTextEdit* edit)
    : m_edit(edit)
{
}

void ObservationWindow::Clear()
{
    m_edit->clear();
}

static const char* const BaseBoldProperty = "baseBold";

void ObservationWindow::SetBaseBold(bool bold)
{
    m_edit->setProperty(BaseBoldProperty, bold);
}

void ObservationWindow::Append(const QString& text)
{
    QTextCursor cursor(m_edit->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(Qt::black);
    const QVariant baseBold = m_edit->property(BaseBoldProperty);
    format.setFontWeight((baseBold.isValid() ? baseBold.toBool() : m_edit->font().bold()) ? QFont::Bold : QFont::Normal);
    QString documentText = text;
    documentText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cursor.insertText(documentText, format);
}

void ObservationWindow::SetText(const QString& text)
{
    Clear();
    Append(text);
}

QString ObservationWindow::Text() const
{
    return m_edit->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

int ObservationWindow::documentPosition(int offset) const
{
    // Each CR LF before the offset stands for one character of the document; an offset on the
    // LF of a pair falls just after the line break.
    const QString text = Text();
    const int end = std::clamp(offset, 0, static_cast<int>(text.size()));
    int position = 0;
    for (int i = 0; i < end; ++i) {
        if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        ++position;
    }
    return position;
}

void ObservationWindow::FormatRange(int start, std::optional<int> length, std::optional<QColor> color, std::optional<bool> bold)
{
    const int from = documentPosition(start);
    const int to = length ? documentPosition(start + *length) : documentPosition(Length());
    if (to <= from)
        return;
    QTextCursor cursor(m_edit->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    if (color)
        format.setForeground(*color);
    if (bold)
        format.setFontWeight(*bold ? QFont::Bold : QFont::Normal);
    cursor.mergeCharFormat(format);
}

QColor ObservationWindow::ColorAt(int offset) const
{
    QTextCursor cursor(m_edit->document());
    cursor.setPosition(documentPosition(offset) + 1);
    return cursor.charFormat().foreground().color();
}

bool ObservationWindow::BoldAt(int offset) const
{
    QTextCursor cursor(m_edit->document());
    cursor.setPosition(documentPosition(offset) + 1);
    return cursor.charFormat().fontWeight() >= QFont::Bold;
}

void ObservationWindow::AppendFailure(const QString& text)
{
    const int start = Length();
    Append(text + QStringLiteral("\r\n"));
    FormatRange(start, std::nullopt, QColor(255, 0, 0), std::nullopt);
}

} // namespace ui
