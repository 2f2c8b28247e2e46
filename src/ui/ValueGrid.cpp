#include "ui/ValueGrid.h"

#include "ui/Twips.h"
#include "ui/ValueGridAccessible.h"
#include "ui/ValueGridLayout.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QScrollArea>
#include <QToolTip>
#include <algorithm>

namespace ui {

GridItem::GridItem(ValueGroup* group, bool isBox, int index, const QString& name, const QRectF& twipsGeometry, const QString& text)
    : QObject(group)
    , m_group(group)
    , m_isBox(isBox)
    , m_index(index)
    , m_text(text)
    , m_geometry(twipsGeometry)
{
    setObjectName(name);
}

void GridItem::setText(QStringView text)
{
    if (m_text == text)
        return;
    // Rewritten in place: a cycle over 1,600 boxes allocates nothing for their texts.
    m_text.resize(text.size());
    std::copy(text.begin(), text.end(), m_text.begin());
    m_group->itemChanged(this, true);
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_text);
        QAccessible::updateAccessibility(&event);
    }
}

void GridItem::setForeColor(const QColor& color)
{
    if (color == m_foreColor)
        return;
    m_foreColor = color;
    m_group->itemChanged(this, true);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void GridItem::setIdentity(const QString& alias, const QString& toolTip)
{
    if (alias == m_alias && toolTip == m_toolTip)
        return;
    m_alias = alias;
    m_toolTip = toolTip;
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void GridItem::setAlarmLook(const QColor& fill, const QString& stateText)
{
    if (fill == m_fillColor && stateText == m_stateText)
        return;
    m_fillColor = fill;
    m_stateText = stateText;
    m_group->itemChanged(this, true);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void GridItem::setGeometry(const QRectF& twipsGeometry)
{
    m_group->itemChanged(this, false);
    m_geometry = twipsGeometry;
    m_group->itemChanged(this, false);
}

void GridItem::setVisible(bool visible)
{
    m_visible = visible;
    m_group->itemChanged(this, false);
}

ValueGroup::ValueGroup(int groupNumber, const QString& caption, const QRectF& twipsGeometry, double firstRowTop, QWidget* parent)
    : QGroupBox(caption, parent)
    , m_groupNumber(groupNumber)
    , m_designFirstRowTop(firstRowTop)
{
    InstallGridAccessibility();
    setObjectName(QStringLiteral("FrameShow_%1").arg(groupNumber - 1));
    setTwipsGeometry(twipsGeometry);
    m_boxes.push_back(new GridItem(this, true, 0, QStringLiteral("txtValue%1_0").arg(groupNumber),
                                   QRectF(grid::BoxLeft, firstRowTop, grid::BoxWidth, grid::BoxHeight), QStringLiteral("0")));
    m_labels.push_back(new GridItem(this, false, 0, QStringLiteral("lblValue%1_0").arg(groupNumber),
                                    QRectF(grid::LabelLeft, firstRowTop, grid::LabelWidth, grid::BoxHeight), grid::LabelText(0)));
}

void ValueGroup::setTwipsGeometry(const QRectF& geometry)
{
    m_geometry = geometry;
    setGeometry(twips::toPixels(geometry));
}

GridItem* ValueGroup::box(int r) const
{
    return r >= 0 && r < boxCount() ? m_boxes[static_cast<std::size_t>(r)] : nullptr;
}

int ValueGroup::boxAt(const QPoint& point) const
{
    for (std::size_t r = 0; r < m_boxes.size(); ++r)
        if (m_boxes[r]->isVisible() && twips::toPixels(m_boxes[r]->geometry()).contains(point))
            return static_cast<int>(r);
    return -1;
}

GridItem* ValueGroup::label(int r) const
{
    return r >= 0 && r < boxCount() ? m_labels[static_cast<std::size_t>(r)] : nullptr;
}

void ValueGroup::addElement(double left, double top, double labelWidth)
{
    const int i = boxCount();
    const GridItem* box0 = m_boxes.front();
    const GridItem* label0 = m_labels.front();
    m_boxes.push_back(new GridItem(this, true, i, QStringLiteral("txtValue%1_%2").arg(m_groupNumber).arg(i),
                                   QRectF(left, top, box0->geometry().width(), box0->geometry().height()), box0->text()));
    m_labels.push_back(new GridItem(this, false, i, QStringLiteral("lblValue%1_%2").arg(m_groupNumber).arg(i),
                                    QRectF(left - labelWidth, top, labelWidth, label0->geometry().height()),
                                    grid::LabelText(i)));
    invalidateKeptLook();
}

void ValueGroup::removeAddedElements()
{
    for (std::size_t i = 1; i < m_boxes.size(); ++i) {
        delete m_boxes[i];
        delete m_labels[i];
    }
    m_boxes.resize(1);
    m_labels.resize(1);
    m_paintPending.resize(1);
    std::erase_if(m_changedBoxes, [](int r) { return r > 0; });
    invalidateKeptLook();
    update();
}

void ValueGroup::ensureVisible(const QRect& rect)
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            // Clear of the caption, which stays at the top of the view.
            const QPoint center = mapTo(area->widget(), rect.center());
            area->ensureVisible(center.x(), center.y(), rect.width(), rect.height() + captionHeight());
            return;
        }
    }
}

const QEvent::Type ValueGroup::BoxesChanged = static_cast<QEvent::Type>(QEvent::registerEventType());

void ValueGroup::itemChanged(const GridItem* item, bool onlyLook)
{
    const bool boxLook = item->isBox() && onlyLook;
    if (!boxLook)
        invalidateKeptLook();
    if (!isVisible())
        return;
    if (!boxLook) {
        update(twips::toPixels(item->geometry()));
        return;
    }
    const auto r = static_cast<std::size_t>(item->index());
    m_paintPending.resize(m_boxes.size());
    if (m_paintPending[r])
        return;
    m_paintPending[r] = true;
    if (m_changedBoxes.empty())
        QCoreApplication::postEvent(this, new QEvent(BoxesChanged));
    m_changedBoxes.push_back(item->index());
}

bool ValueGroup::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const GridItem* item = box(boxAt(help->pos()));
        // Elsewhere the group's own tooltip, if it is given one.
        if (!item || item->toolTip().isEmpty())
            return QGroupBox::event(event);
        QToolTip::showText(help->globalPos(), item->toolTip(), this);
        return true;
    }
    if (event->type() != BoxesChanged)
        return QGroupBox::event(event);
    // Row by row, the region to paint grows by appending, in whatever order the boxes were written;
    // box by box as written, each box would be merged into all the others.
    const std::vector<QRect>& rects = boxRects();
    std::sort(m_changedBoxes.begin(), m_changedBoxes.end(), [&rects](int a, int b) {
        const QRect& first = rects[std::size_t(a)];
        const QRect& second = rects[std::size_t(b)];
        return std::pair(first.top(), first.left()) < std::pair(second.top(), second.left());
    });
    QRegion changed;
    for (const int r : m_changedBoxes)
        changed += rects[std::size_t(r)];
    m_changedBoxes.clear();
    update(changed);
    return true;
}

void ValueGroup::invalidateKeptLook()
{
    m_labelPicture = QPixmap();
    m_boxRects.clear();
    m_boxAt.clear();
}

void ValueGroup::resizeEvent(QResizeEvent* event)
{
    invalidateKeptLook();
    QGroupBox::resizeEvent(event);
}

void ValueGroup::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
        invalidateKeptLook();
        s_boxLooks.clear();
        break;
    default:
        break;
    }
    QGroupBox::changeEvent(event);
}

GridItem* ValueGrid::box(int group, int r) const
{
    if (group < 1 || group > 10 || !FrameShow[static_cast<std::size_t>(group - 1)])
        return nullptr;
    return FrameShow[static_cast<std::size_t>(group - 1)]->box(r);
}

} // namespace ui
