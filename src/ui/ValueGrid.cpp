#include "ui/ValueGrid.h"

#include "ui/Twips.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QStaticText>
#include <QStyleOptionFrame>

namespace {

constexpr double BoxWidth = 735;
constexpr double BoxHeight = 270;
constexpr double LabelWidth = 300;

const char* const GroupCaptions[10] = {"温度组1", "温度组2", "温度组3", "温湿度组", "温度组5",
                                       "温度组6", "温度组7", "温度组8", "温度组9", "温度组10"};

// Design places of the group frames; group 1 is 1395 x 6315 at 0, 0.
const QRectF GroupDesign[10] = {
    {0, 0, 1395, 6315},     {1515, 0, 1395, 6315},  {3030, 0, 1395, 6315},  {4545, 0, 1515, 6315},
    {6180, 0, 1395, 5355},  {7695, 0, 1395, 5355},  {9210, 0, 1395, 5835},  {10725, 0, 1395, 5355},
    {12240, 0, 1515, 5835}, {13875, 0, 1395, 5355},
};

// Laid-out texts shared by all groups: the boxes and labels repeat a few hundred distinct texts
// ("0", "1#" .. "160#", values), so each is laid out once rather than at every paint.
const QStaticText& laidOut(const QString& text)
{
    static QHash<QString, QStaticText> cache;
    if (cache.size() > 8192)
        cache.clear();
    auto it = cache.find(text);
    if (it == cache.end()) {
        QStaticText prepared(text);
        prepared.setTextFormat(Qt::PlainText);
        it = cache.insert(text, prepared);
    }
    return *it;
}

double designFirstRowTop(int groupNumber)
{
    if (groupNumber == 7)
        return 240;
    if (groupNumber == 4 || groupNumber == 9)
        return 360;
    return 300;
}

// A box or row label as screen readers see it: its group, its position and its value.
class GridItemAccessible : public QAccessibleInterface {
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
        const int position = m_item->objectName().section(QLatin1Char('_'), 1).toInt() + 1;
        switch (t) {
        case QAccessible::Name:
            return QStringLiteral("%1 %2#").arg(m_item->group()->title()).arg(position);
        case QAccessible::Value:
            return m_item->text();
        case QAccessible::Description:
            return m_item->isBox() ? QStringLiteral("value") : QStringLiteral("row label");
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
    if (className == QLatin1String("GridItem"))
        return new GridItemAccessible(static_cast<GridItem*>(object));
    if (className == QLatin1String("ValueGroup"))
        return new ValueGroupAccessible(static_cast<ValueGroup*>(object));
    return nullptr;
}

} // namespace

GridItem::GridItem(ValueGroup* group, bool isBox, const QString& name, const QRectF& twipsGeometry, const QString& text)
    : QObject(group)
    , m_group(group)
    , m_isBox(isBox)
    , m_text(text)
    , m_geometry(twipsGeometry)
{
    setObjectName(name);
}

void GridItem::repaint()
{
    if (m_group->isVisible())
        m_group->update(twips::toPixels(m_geometry).adjusted(-1, -1, 1, 1));
}

void GridItem::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    repaint();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, text);
        QAccessible::updateAccessibility(&event);
    }
}

void GridItem::setForeColor(const QColor& color)
{
    if (color == m_foreColor)
        return;
    m_foreColor = color;
    repaint();
}

void GridItem::setGeometry(const QRectF& twipsGeometry)
{
    repaint();
    m_geometry = twipsGeometry;
    repaint();
}

void GridItem::setVisible(bool visible)
{
    m_visible = visible;
    repaint();
}

ValueGroup::ValueGroup(int groupNumber, const QString& caption, const QRectF& twipsGeometry, double firstRowTop, QWidget* parent)
    : QGroupBox(caption, parent)
    , m_groupNumber(groupNumber)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(gridAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("FrameShow_%1").arg(groupNumber - 1));
    setTwipsGeometry(twipsGeometry);
    m_boxes.push_back(new GridItem(this, true, QStringLiteral("txtValue%1_0").arg(groupNumber),
                                   QRectF(420, firstRowTop, BoxWidth, BoxHeight), QStringLiteral("0")));
    m_labels.push_back(new GridItem(this, false, QStringLiteral("lblValue%1_0").arg(groupNumber),
                                    QRectF(120, firstRowTop, LabelWidth, BoxHeight), QStringLiteral("1#")));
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

void ValueGroup::moveFirstElement(double boxLeft, double labelLeft)
{
    GridItem* box0 = m_boxes.front();
    GridItem* label0 = m_labels.front();
    box0->setGeometry(QRectF(boxLeft, box0->geometry().top(), box0->geometry().width(), box0->geometry().height()));
    label0->setGeometry(QRectF(labelLeft, label0->geometry().top(), label0->geometry().width(), label0->geometry().height()));
}

void ValueGroup::addElement(double left, double top)
{
    const int i = boxCount();
    const GridItem* box0 = m_boxes.front();
    const GridItem* label0 = m_labels.front();
    m_boxes.push_back(new GridItem(this, true, QStringLiteral("txtValue%1_%2").arg(m_groupNumber).arg(i),
                                   QRectF(left, top, box0->geometry().width(), box0->geometry().height()), box0->text()));
    m_labels.push_back(new GridItem(this, false, QStringLiteral("lblValue%1_%2").arg(m_groupNumber).arg(i),
                                    QRectF(left - 300, top, label0->geometry().width(), label0->geometry().height()),
                                    QStringLiteral("%1#").arg(i + 1)));
}

void ValueGroup::paintEvent(QPaintEvent* event)
{
    QGroupBox::paintEvent(event);
    QPainter painter(this);
    const QRect dirty = event->rect();
    const QPalette& pal = palette();
    const int textHeight = fontMetrics().height();
    auto drawText = [&](const GridItem* item, const QRect& rect, int indent) {
        painter.setPen(item->foreColor());
        painter.drawStaticText(rect.left() + indent, rect.top() + (rect.height() - textHeight) / 2, laidOut(item->text()));
    };
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        const GridItem* label = m_labels[i];
        const QRect labelRect = twips::toPixels(label->geometry());
        if (label->isVisible() && labelRect.intersects(dirty))
            drawText(label, labelRect, 0);
        const GridItem* box = m_boxes[i];
        const QRect boxRect = twips::toPixels(box->geometry());
        if (!box->isVisible() || !boxRect.intersects(dirty))
            continue;
        painter.fillRect(boxRect, pal.color(QPalette::Base));
        painter.setPen(pal.color(QPalette::Mid));
        painter.drawRect(boxRect.adjusted(0, 0, -1, -1));
        drawText(box, boxRect.adjusted(0, 0, -2, 0), 3);
    }
}

GridItem* ValueGrid::box(int group, int r) const
{
    if (group < 1 || group > 10 || !FrameShow[static_cast<std::size_t>(group - 1)])
        return nullptr;
    return FrameShow[static_cast<std::size_t>(group - 1)]->box(r);
}

void CreateValueGroups(ValueGrid& grid, QWidget* frame3)
{
    for (int g = 1; g <= 10; ++g)
        grid.FrameShow[static_cast<std::size_t>(g - 1)] =
            new ValueGroup(g, QString::fromUtf8(GroupCaptions[g - 1]), GroupDesign[g - 1], designFirstRowTop(g), frame3);
}

void BuildValueGrid(ValueGrid& grid, double frame3Width, int channelCount, int sensorsPerChannel)
{
    // Sizes are single-precision twips, as the layout arithmetic has always been done.
    for (ValueGroup* group : grid.FrameShow)
        group->hide();

    ValueGroup* first = grid.FrameShow[0];
    const int shownGroups = std::clamp(channelCount, 0, 10);
    for (int i = 0; i < shownGroups; ++i) {
        ValueGroup* group = grid.FrameShow[static_cast<std::size_t>(i)];
        const float width = (static_cast<float>(frame3Width) - 1000.0f) / static_cast<float>(channelCount);
        const float height = static_cast<float>(first->twipsGeometry().height());
        const float gap = 1000.0f / static_cast<float>(channelCount + 1);
        float left = gap;
        if (i > 0) {
            const QRectF previous = grid.FrameShow[static_cast<std::size_t>(i - 1)]->twipsGeometry();
            left = static_cast<float>(previous.left()) + width + gap;
        }
        group->setTwipsGeometry(QRectF(left, first->twipsGeometry().top(), width, height));
        group->show();
    }

    for (ValueGroup* group : grid.FrameShow)
        group->moveFirstElement(420, 120);

    const float frameHeight = static_cast<float>(first->twipsGeometry().height());
    const float rowStep = sensorsPerChannel < 20 ? frameHeight / static_cast<float>(sensorsPerChannel + 1) : frameHeight / 21.0f;
    int columns = (sensorsPerChannel - 1) / 20 + 1;
    if (columns <= 0)
        columns = 1;
    for (int i = 1; i < sensorsPerChannel; ++i) {
        const int row = i % 20;
        const int column = i / 20;
        const float top = static_cast<float>(row + 1) * rowStep;
        const float frameWidth = static_cast<float>(first->twipsGeometry().width());
        const float left = static_cast<float>(column) * (frameWidth / static_cast<float>(columns)) + 420.0f;
        for (ValueGroup* group : grid.FrameShow)
            group->addElement(left, top);
    }
}
