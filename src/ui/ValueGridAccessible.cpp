#include "ui/ValueGridAccessible.h"

#include "ui/Twips.h"
#include "ui/ValueGrid.h"
#include "ui/ValueGridLayout.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>
#include <QWindow>
#include <algorithm>

namespace ui {

namespace {

// A box or row label as screen readers see it: its group and position as the name, its text as the
// value and through the text interface, its colour in the description and the text attributes.
class GridItemAccessible : public QAccessibleInterface, public QAccessibleTextInterface, public QAccessibleValueInterface {
public:
    explicit GridItemAccessible(GridItem* item) : m_item(item) {}
    bool isValid() const override { return m_item; }
    QObject* object() const override { return m_item; }
    QWindow* window() const override { return m_item ? m_item->group()->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_item ? QAccessible::queryAccessibleInterface(m_item->group()) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!m_item)
            return {};
        switch (t) {
        case QAccessible::Name: {
            QString name = QStringLiteral("%1 %2").arg(m_item->group()->title(), grid::LabelText(m_item->index()));
            if (!m_item->alias().isEmpty())
                name += QStringLiteral(" ") + m_item->alias();
            // An alarmed sensor says its value and state with its place, as one phrase.
            if (!m_item->stateText().isEmpty()) {
                if (!m_item->text().isEmpty())
                    name += QStringLiteral(", ") + m_item->text();
                name += QStringLiteral(", ") + m_item->stateText();
            }
            return name;
        }
        case QAccessible::Value:
            return m_item->text();
        case QAccessible::Description:
            if (!m_item->toolTip().isEmpty())
                return m_item->toolTip();
            if (!m_item->isBox())
                return QCoreApplication::translate("ValueGrid", "行号");
            return m_item->foreColor() == QColor(Qt::red) ? QCoreApplication::translate("ValueGrid", "红色：等待数值") : QCoreApplication::translate("ValueGrid", "黑色");
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!m_item)
            return {};
        const QRect local = twips::toPixels(m_item->geometry());
        return QRect(m_item->group()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return m_item && m_item->isBox() ? QAccessible::EditableText : QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        s.invisible = !m_item || !m_item->isVisible() || !m_item->group()->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        // Screen readers hear a change of a box as a value change only from an object with a value.
        if (type == QAccessible::ValueInterface && m_item && m_item->isBox())
            return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }

    // Text interface: the whole text, read-only, no caret or selection.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        return m_item ? m_item->text().mid(startOffset, endOffset - startOffset) : QString();
    }
    int characterCount() const override { return m_item ? static_cast<int>(m_item->text().size()) : 0; }
    QRect characterRect(int offset) const override
    {
        if (!m_item || offset < 0 || offset >= characterCount())
            return {};
        const QFontMetrics metrics = m_item->group()->fontMetrics();
        const QRect box = rect();
        const int left = box.left() + (m_item->isBox() ? grid::BoxTextIndent : 0) + metrics.horizontalAdvance(m_item->text().left(offset));
        return QRect(left, box.top() + (box.height() - metrics.height()) / 2, metrics.horizontalAdvance(m_item->text().at(offset)),
                     metrics.height());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        for (int i = 0; i < characterCount(); ++i)
            if (characterRect(i).contains(point))
                return i;
        return -1;
    }
    void scrollToSubstring(int, int) override
    {
        if (m_item)
            m_item->group()->ensureVisible(twips::toPixels(m_item->geometry()));
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        if (!m_item || offset < 0 || offset > characterCount())
            return {};
        const QColor color = m_item->foreColor();
        return QStringLiteral("color:rgb(%1,%2,%3);").arg(color.red()).arg(color.green()).arg(color.blue());
    }

    // Value interface: the number a box shows; none for a fault word or an empty box.
    QVariant currentValue() const override
    {
        bool isNumber = false;
        const double value = m_item ? m_item->text().toDouble(&isNumber) : 0;
        return isNumber ? QVariant(value) : QVariant();
    }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 400.0; }
    QVariant minimumValue() const override { return -255.35; }
    QVariant minimumStepSize() const override { return 0.01; }

private:
    QPointer<GridItem> m_item;
};

// The group frame lists its boxes and labels as accessible children.
class ValueGroupAccessible : public QAccessibleWidget {
public:
    explicit ValueGroupAccessible(ValueGroup* group) : QAccessibleWidget(group, QAccessible::Grouping) {}
    ValueGroup* group() const { return static_cast<ValueGroup*>(widget()); }
    int childCount() const override { return group()->boxCount() * 2; }
    QAccessibleInterface* child(int index) const override
    {
        const int r = index / 2;
        GridItem* item = index % 2 ? group()->box(r) : group()->label(r);
        return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        auto* item = qobject_cast<GridItem*>(child ? child->object() : nullptr);
        if (!item || item->group() != group())
            return -1;
        const auto& list = item->isBox() ? group()->boxes() : group()->labels();
        const auto it = std::find(list.begin(), list.end(), item);
        return it == list.end() ? -1 : static_cast<int>(it - list.begin()) * 2 + (item->isBox() ? 1 : 0);
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? group()->title() : QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* gridAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(GridItem::staticMetaObject.className()))
        return new GridItemAccessible(static_cast<GridItem*>(object));
    if (className == QLatin1String(ValueGroup::staticMetaObject.className()))
        return new ValueGroupAccessible(static_cast<ValueGroup*>(object));
    return nullptr;
}

} // namespace

void InstallGridAccessibility()
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(gridAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

} // namespace ui
