#pragma once
// One line of status text that changes often: a new text repaints the line alone, where a label
// would lay its whole window out again each time.

#include <QString>
#include <QWidget>

namespace ui {

class StatusLine : public QWidget {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace ui
