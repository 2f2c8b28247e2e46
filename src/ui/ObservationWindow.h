#pragma once
// The observation window (txtSn) and its number column (txtShowID): rich text written line by
// line. Offsets count each CR LF line end as two characters, as the writers reckon them; the
// text document underneath counts a line break as one, and this class translates.
// The base bold belongs to the edit, not to this object: every writer of the window sees the
// base the last writer left.

#include <QColor>
#include <QString>
#include <optional>

class QTextEdit;

namespace ui {

class ObservationWindow {
public:
    explicit ObservationWindow(QTextEdit* edit);

    void Clear();
    // Whether text appended from now on is bold; until the first call the window's font applies.
    void SetBaseBold(bool bold);
    // Appends text (lines ended by CR LF) in the base style: black, bold as the base says.
    void Append(const QString& text);
    // Gives the characters from start, for length characters (to the end when not given), a
    // colour and/or a bold attribute.
    void FormatRange(int start, std::optional<int> length, std::optional<QColor> color, std::optional<bool> bold);
    void SetText(const QString& text);
    // Appends one line in red, bold as the base says: what went wrong in place of a result.
    void AppendFailure(const QString& text);

    // The text with CR LF line ends, and its length in those terms.
    QString Text() const;
    int Length() const { return static_cast<int>(Text().size()); }

    // The colour and boldness of the character at an offset (CR LF counting as two).
    QColor ColorAt(int offset) const;
    bool BoldAt(int offset) const;

    QTextEdit* edit() const { return m_edit; }

private:
    int documentPosition(int offset) const;

    QTextEdit* m_edit;
};

} // namespace ui
