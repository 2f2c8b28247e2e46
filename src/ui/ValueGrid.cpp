#include "ui/ValueGrid.h"

#include "measure/Decoding.h"
#include "ui/Twips.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QToolTip>
#include <QCoreApplication>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStaticText>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <algorithm>

namespace ui {

namespace {

// Design sizes and places, in twips.
constexpr double BoxWidth = 735;
constexpr double BoxHeight = 270;
constexpr double LabelWidth = 300;
constexpr double BoxLeft = 420;
constexpr double LabelLeft = 120;
constexpr int RowsPerColumn = 20;

// Room around texts, in pixels.
constexpr int BoxTextIndent = 3; // from a box's left edge to its text
constexpr int LabelTextRoom = 2; // from a label's text to its box
constexpr int FrameLine = 1;     // the group frame's line, which nothing may cover
constexpr int ColumnSpacing = 8; // from a box to the next column's label, and after the last column

const char* const GroupCaptions[10] = {
    QT_TRANSLATE_NOOP("ValueGrid", "温度组1"), QT_TRANSLATE_NOOP("ValueGrid", "温度组2"), QT_TRANSLATE_NOOP("ValueGrid", "温度组3"),
    QT_TRANSLATE_NOOP("ValueGrid", "温湿度组"), QT_TRANSLATE_NOOP("ValueGrid", "温度组5"), QT_TRANSLATE_NOOP("ValueGrid", "温度组6"),
    QT_TRANSLATE_NOOP("ValueGrid", "温度组7"), QT_TRANSLATE_NOOP("ValueGrid", "温度组8"), QT_TRANSLATE_NOOP("ValueGrid", "温度组9"),
    QT_TRANSLATE_NOOP("ValueGrid", "温度组10")};

// Design places of the group frames; group 1 is 1395 x 6315 at 0, 0.
const QRectF GroupDesign[10] = {
    {0, 0, 1395, 6315},     {1515, 0, 1395, 6315},  {3030, 0, 1395, 6315},  {4545, 0, 1515, 6315},
    {6180, 0, 1395, 5355},  {7695, 0, 1395, 5355},  {9210, 0, 1395, 5835},  {10725, 0, 1395, 5355},
    {12240, 0, 1515, 5835}, {13875, 0, 1395, 5355},
};

double designFirstRowTop(int groupNumber)
{
    if (groupNumber == 7)
        return 240;
    if (groupNumber == 4 || groupNumber == 9)
        return 360;
    return 300;
}

double twipsOfPixels(int pixels)
{
    return pixels / twips::scale();
}

// Laid-out texts shared by all groups: the boxes and labels repeat a few hundred distinct texts
// ("0", "1#" .. "160#", values), so each is laid out once rather than at every paint. The key is a
// copy of its own, so that a box's text stays unshared and is rewritten in place.
const QStaticText& laidOut(const QString& text)
{
    static QHash<QString, QStaticText> cache;
    if (cache.size() > 8192)
        cache.clear();
    auto it = cache.find(text);
    if (it == cache.end()) {
        const QString key(text.constData(), text.size());
        QStaticText prepared(key);
        prepared.setTextFormat(Qt::PlainText);
        it = cache.insert(key, prepared);
    }
    return *it;
}

QString labelText(int r)
{
    return QStringLiteral("%1#").arg(r + 1);
}

// What the texts of a group need, in whole pixels of its font.
struct TextRoom {
    TextRoom(const ValueGroup& group, int sensors)
        : height(group.fontMetrics().height())
        , caption(group.captionHeight())
    {
        const QFontMetrics metrics = group.fontMetrics();
        // The longest number is "-255.35"; written with the widest digit, it is as wide as any value.
        QChar digit = u'0';
        for (char16_t c = u'1'; c <= u'9'; ++c)
            if (metrics.horizontalAdvance(QString(10, QChar(c))) > metrics.horizontalAdvance(QString(10, digit)))
                digit = QChar(c);
        const int number = metrics.horizontalAdvance(QStringLiteral("-%1.%2").arg(QString(3, digit), QString(2, digit)));
        const int words = std::max(metrics.horizontalAdvance(measure::ShownFaultWord(measure::Fault::NotWired)),
                                   metrics.horizontalAdvance(measure::ShownFaultWord(measure::Fault::NotRecognised)));
        valueWidth = std::max(number, words) + BoxTextIndent;
        const int designLabel = twips::px(LabelWidth);
        for (int r = 0; r < std::max(sensors, 1); ++r)
            labelWidths.push_back(std::max(designLabel, metrics.horizontalAdvance(labelText(r)) + LabelTextRoom));
    }

    // The labels of one column, the widest.
    int widestLabel(int column) const
    {
        const auto first = labelWidths.begin() + std::min<std::size_t>(labelWidths.size(), std::size_t(column) * RowsPerColumn);
        const auto last = labelWidths.begin() + std::min<std::size_t>(labelWidths.size(), std::size_t(column + 1) * RowsPerColumn);
        return first == last ? 0 : *std::max_element(first, last);
    }

    // A label ends where its box begins: its width in twips from whole pixels, so that it does.
    double labelTwips(int r) const
    {
        const int width = labelWidths[std::size_t(r)];
        return width == twips::px(LabelWidth) ? LabelWidth : twipsOfPixels(width);
    }

    int height;
    int caption;
    int valueWidth;
    std::vector<int> labelWidths;
};

// Where the elements of a group stand. Element i (from 1) stands in column i / 20 and row i % 20;
// element 0 stands at its group's design top. Single-precision arithmetic, as the layout has always
// been done, so that the design places come out exactly.
struct GridShape {
    GridShape(int sensors, float groupWidth, float groupHeight)
        : rows(std::clamp(sensors, 1, RowsPerColumn))
        , columns(std::max((sensors - 1) / RowsPerColumn + 1, 1))
        , width(groupWidth)
    {
        setHeight(groupHeight);
        pitch = width / static_cast<float>(columns);
    }

    void setHeight(float groupHeight)
    {
        height = groupHeight;
        rowStep = height / static_cast<float>(rows + 1);
    }

    double left(int column) const { return static_cast<float>(column) * pitch + static_cast<float>(firstLeft); }
    double top(int row) const { return static_cast<float>(row + 1) * rowStep; }
    double bottom() const { return top(rows - 1) + boxHeight; }
    // Element 0 stays at its design top unless it would cover the row below it, or the rows have
    // moved apart.
    double firstTop(double designTop) const
    {
        const bool coversNext = rows > 1 && twips::px(designTop) + twips::px(boxHeight) > twips::px(top(1));
        return coversNext || !designRows ? top(0) : designTop;
    }

    // Each test in pixels, as the grid is drawn.
    bool boxesHoldTexts(const TextRoom& room) const
    {
        return twips::px(boxWidth) >= room.valueWidth && twips::px(boxHeight) >= room.height;
    }
    bool firstColumnInside(const TextRoom& room) const { return twips::px(firstLeft) - room.widestLabel(0) >= FrameLine; }
    bool columnsApart(const TextRoom& room) const
    {
        for (int c = 1; c < columns; ++c)
            if (twips::px(left(c)) - room.widestLabel(c) < twips::px(left(c - 1)) + twips::px(boxWidth))
                return false;
        return true;
    }
    bool lastColumnInside() const { return twips::px(left(columns - 1)) + twips::px(boxWidth) <= twips::px(width) - FrameLine; }
    bool rowsApart() const
    {
        for (int r = 0; r + 1 < rows; ++r)
            if (twips::px(top(r)) + twips::px(boxHeight) > twips::px(top(r + 1)))
                return false;
        return twips::px(bottom()) <= twips::px(height) - FrameLine;
    }

    // Makes room wherever the design leaves a text cut or covered; the rest stays as designed.
    void makeRoom(const TextRoom& room)
    {
        if (!boxesHoldTexts(room)) {
            boxWidth = std::max(boxWidth, twipsOfPixels(room.valueWidth));
            boxHeight = std::max(boxHeight, twipsOfPixels(room.height + 2));
        }
        if (!firstColumnInside(room))
            firstLeft = twipsOfPixels(room.widestLabel(0) + FrameLine + 1);
        if (!columnsApart(room)) {
            int widest = 0;
            for (int c = 1; c < columns; ++c)
                widest = std::max(widest, room.widestLabel(c));
            pitch = static_cast<float>(twipsOfPixels(twips::px(boxWidth) + widest + ColumnSpacing));
        }
        if (!lastColumnInside())
            width = static_cast<float>(left(columns - 1) + boxWidth + twipsOfPixels(ColumnSpacing));
        makeRowsApart(room);
    }

    // Rows closer than a box's height move apart, the first below the caption, and the group grows down.
    void makeRowsApart(const TextRoom& room)
    {
        if (rowsApart())
            return;
        rowStep = static_cast<float>(twipsOfPixels(std::max(twips::px(boxHeight) + 2, room.caption + 1)));
        height = static_cast<float>(rows + 1) * rowStep;
        designRows = false;
    }

    int rows;
    int columns;
    float width;
    float height = 0;
    float rowStep = 0;
    float pitch = 0;
    double firstLeft = BoxLeft;
    double boxWidth = BoxWidth;
    double boxHeight = BoxHeight;
    bool designRows = true;
};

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
            QString name = QStringLiteral("%1 %2").arg(m_item->group()->title(), labelText(m_item->index()));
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
        const int left = box.left() + (m_item->isBox() ? BoxTextIndent : 0) + metrics.horizontalAdvance(m_item->text().left(offset));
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
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(gridAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("FrameShow_%1").arg(groupNumber - 1));
    setTwipsGeometry(twipsGeometry);
    m_boxes.push_back(new GridItem(this, true, 0, QStringLiteral("txtValue%1_0").arg(groupNumber),
                                   QRectF(BoxLeft, firstRowTop, BoxWidth, BoxHeight), QStringLiteral("0")));
    m_labels.push_back(new GridItem(this, false, 0, QStringLiteral("lblValue%1_0").arg(groupNumber),
                                    QRectF(LabelLeft, firstRowTop, LabelWidth, BoxHeight), labelText(0)));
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
                                    labelText(i)));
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

QHash<ValueGroup::BoxLook, QPixmap> ValueGroup::s_boxLooks;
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

namespace {

quint64 rectKey(const QRect& r)
{
    return quint64(quint16(r.x())) << 48 | quint64(quint16(r.y())) << 32 | quint64(quint16(r.width())) << 16 | quint16(r.height());
}

} // namespace

const std::vector<QRect>& ValueGroup::boxRects()
{
    if (m_boxRects.empty()) {
        for (const GridItem* box : m_boxes) {
            m_boxRects.push_back(twips::toPixels(box->geometry()));
            if (box->isVisible())
                m_boxAt.insert(rectKey(m_boxRects.back()), box->index());
        }
    }
    return m_boxRects;
}

int ValueGroup::boxAt(const QRect& rect)
{
    boxRects();
    return m_boxAt.value(rectKey(rect), -1);
}

const QPixmap& ValueGroup::labelPicture()
{
    const qreal ratio = devicePixelRatioF();
    if (!m_labelPicture.isNull() && m_labelPicture.devicePixelRatio() == ratio)
        return m_labelPicture;
    m_labelPicture = QPixmap(size() * ratio);
    m_labelPicture.setDevicePixelRatio(ratio);
    m_labelPicture.fill(Qt::transparent);
    QPainter painter(&m_labelPicture);
    painter.setFont(font());
    const int textHeight = fontMetrics().height();
    for (const GridItem* label : m_labels) {
        if (!label->isVisible())
            continue;
        const QRect rect = twips::toPixels(label->geometry());
        painter.setPen(label->foreColor());
        painter.drawStaticText(rect.left(), rect.top() + (rect.height() - textHeight) / 2, laidOut(label->text()));
    }
    return m_labelPicture;
}

QPixmap ValueGroup::boxPicture(const GridItem* box, const QSize& size, qreal ratio)
{
    const QColor fill = box->fillColor().isValid() ? box->fillColor() : palette().color(QPalette::Base);
    const BoxLook look{box->text(), box->foreColor().rgba(), fill.rgba(), size, ratio};
    if (const auto it = s_boxLooks.constFind(look); it != s_boxLooks.cend())
        return *it;
    if (s_boxLooks.size() >= 2048)
        s_boxLooks.clear();
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    QPainter painter(&picture);
    const QRect rect(QPoint(), size);
    painter.fillRect(rect, fill);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.setFont(font());
    painter.setPen(box->foreColor());
    painter.drawStaticText(BoxTextIndent, (size.height() - fontMetrics().height()) / 2, laidOut(box->text()));
    painter.end();
    s_boxLooks.insert(BoxLook{QString(look.text.constData(), look.text.size()), look.color, look.fill, size, ratio}, picture);
    return picture;
}

int ValueGroup::captionHeight() const
{
    return captionRect(0).height();
}

QRect ValueGroup::captionRect(int top) const
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect label = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    return QRect(0, top, width(), label.bottom() + 1);
}

void ValueGroup::paintCaptionAt(QPainter& painter, int top)
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    option.rect.setHeight(height() - top);
    painter.save();
    painter.translate(0, top);
    painter.fillRect(captionRect(0), palette().window());
    style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
    painter.restore();
}

void ValueGroup::paintEvent(QPaintEvent* event)
{
    const QRegion& region = event->region();
    // A cycle repaints boxes only, and a box's picture covers it whole: the frame and labels
    // around the boxes need drawing only when more than boxes is to be painted.
    m_boxesToPaint.clear();
    for (const QRect& rect : region) {
        const int r = boxAt(rect);
        if (r < 0) {
            m_boxesToPaint.clear();
            break;
        }
        m_boxesToPaint.push_back(r);
    }
    const bool onlyBoxes = !m_boxesToPaint.empty();
    if (!onlyBoxes) {
        QGroupBox::paintEvent(event);
        for (const GridItem* box : m_boxes)
            if (box->isVisible() && region.intersects(boxRects()[static_cast<std::size_t>(box->index())]))
                m_boxesToPaint.push_back(box->index());
    }

    QPainter painter(this);
    if (!onlyBoxes) {
        const QPixmap& labels = labelPicture();
        const qreal ratio = labels.devicePixelRatio();
        for (const QRect& rect : region)
            painter.drawPixmap(rect, labels, QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio));
    }
    m_paintPending.resize(m_boxes.size());
    const qreal ratio = devicePixelRatioF();
    const std::vector<QRect>& rects = boxRects();
    for (const int r : m_boxesToPaint) {
        const QRect& rect = rects[static_cast<std::size_t>(r)];
        painter.drawPixmap(rect.topLeft(), boxPicture(m_boxes[static_cast<std::size_t>(r)], rect.size(), ratio));
        m_paintPending[static_cast<std::size_t>(r)] = false;
    }

    // Scrolled down, the caption comes along to the top of what is in view.
    const int visibleTop = visibleRegion().boundingRect().top();
    if (visibleTop > 0 && region.intersects(captionRect(visibleTop)))
        paintCaptionAt(painter, visibleTop);
}

GridItem* ValueGrid::box(int group, int r) const
{
    if (group < 1 || group > 10 || !FrameShow[static_cast<std::size_t>(group - 1)])
        return nullptr;
    return FrameShow[static_cast<std::size_t>(group - 1)]->box(r);
}

void CreateValueGroups(ValueGrid& grid, QWidget* frame3)
{
    grid.scrollArea = new QScrollArea(frame3);
    grid.scrollArea->setObjectName(QStringLiteral("gridScroll"));
    grid.scrollArea->setFrameShape(QFrame::NoFrame);
    grid.scrollArea->setGeometry(frame3->rect());
    grid.scrollArea->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("gridContent"));
    content->resize(frame3->size());
    grid.scrollArea->setWidget(content);
    content->setAutoFillBackground(false);
    for (int g = 1; g <= 10; ++g)
        grid.FrameShow[static_cast<std::size_t>(g - 1)] =
            new ValueGroup(g, QCoreApplication::translate("ValueGrid", GroupCaptions[g - 1]), GroupDesign[g - 1], designFirstRowTop(g), content);
}

void BuildValueGrid(ValueGrid& grid, double frame3Width, int channelCount, int sensorsPerChannel)
{
    for (ValueGroup* group : grid.FrameShow) {
        group->hide();
        group->removeAddedElements();
    }

    ValueGroup* first = grid.FrameShow[0];
    const int shownGroups = std::clamp(channelCount, 0, 10);
    const float designHeight = static_cast<float>(first->twipsGeometry().height());
    const float gap = 1000.0f / static_cast<float>(channelCount + 1);
    const float designWidth = shownGroups > 0 ? (static_cast<float>(frame3Width) - 1000.0f) / static_cast<float>(channelCount)
                                              : static_cast<float>(first->twipsGeometry().width());
    const TextRoom room(*first, sensorsPerChannel);
    GridShape shape(sensorsPerChannel, designWidth, designHeight);
    shape.makeRoom(room);

    // Groups wider than Frame3 scroll sideways; the scroll bar then takes its height from the groups
    // where the rows still fit, so that a sideways scroll needs no scroll down as well.
    QWidget* content = grid.scrollArea->widget();
    const QSize frame3 = grid.scrollArea->size();
    const int contentWidth = twips::px(shownGroups * (shape.width + gap) + gap);
    const bool scrollsSideways = contentWidth > frame3.width();
    if (scrollsSideways) {
        const int viewHeight = frame3.height() - grid.scrollArea->horizontalScrollBar()->sizeHint().height();
        if (twips::px(shape.height) > viewHeight) {
            shape.setHeight(static_cast<float>(twipsOfPixels(viewHeight)));
            shape.makeRowsApart(room);
        }
    }
    content->resize(std::max(contentWidth, frame3.width()), std::max(twips::px(shape.height), scrollsSideways ? 0 : frame3.height()));

    for (int i = 0; i < shownGroups; ++i) {
        ValueGroup* group = grid.FrameShow[static_cast<std::size_t>(i)];
        float left = gap;
        if (i > 0) {
            const QRectF previous = grid.FrameShow[static_cast<std::size_t>(i - 1)]->twipsGeometry();
            left = static_cast<float>(previous.left()) + shape.width + gap;
        }
        group->setTwipsGeometry(QRectF(left, first->twipsGeometry().top(), shape.width, shape.height));
        group->show();
    }

    for (ValueGroup* group : grid.FrameShow) {
        GridItem* box0 = group->box(0);
        const double top = shape.firstTop(group->designFirstRowTop());
        box0->setGeometry(QRectF(shape.firstLeft, top, shape.boxWidth, shape.boxHeight));
        group->label(0)->setGeometry(QRectF(shape.firstLeft - room.labelTwips(0), top, room.labelTwips(0), shape.boxHeight));
    }
    for (int i = 1; i < sensorsPerChannel; ++i) {
        const double left = shape.left(i / RowsPerColumn);
        const double top = shape.top(i % RowsPerColumn);
        for (ValueGroup* group : grid.FrameShow)
            group->addElement(left, top, room.labelTwips(i));
    }
}

} // namespace ui
