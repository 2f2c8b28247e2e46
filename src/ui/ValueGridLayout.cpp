// Where the value grid's groups, boxes and labels stand: the design places, kept to the pixel where
// every text fits, and the room made where it does not.

#include "ui/ValueGridLayout.h"

#include "measure/Decoding.h"
#include "serial/ModuleLayout.h"
#include "ui/Twips.h"
#include "ui/ValueGrid.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace ui {

namespace grid {

QString LabelText(int r)
{
    return QStringLiteral("%1#").arg(r + 1);
}

} // namespace grid

using namespace grid;

namespace {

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
            labelWidths.push_back(std::max(designLabel, metrics.horizontalAdvance(LabelText(r)) + LabelTextRoom));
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

} // namespace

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
    for (int g = 1; g <= serial::ChannelCount; ++g)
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
    const int shownGroups = std::clamp(channelCount, 0, serial::ChannelCount);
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
