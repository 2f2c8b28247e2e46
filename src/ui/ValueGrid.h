#pragma once
// The value grid: ten group frames of value boxes and row labels. With up to 10 x 160 boxes and
// as many labels, each box is a light object that its group frame paints, not a widget of its
// own; each still carries its control name ("txtValue3_5", "lblValue3_5") and is reachable by
// screen readers through the group's accessibility interface.
//
// The groups sit in a scroll area that fills Frame3. Where the designed layout leaves every box and
// label whole, it is kept to the pixel; where it does not (many channels times many columns, a large
// font), groups widen and the scroll area scrolls.

#include <QColor>
#include <QEvent>
#include <QGroupBox>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QRectF>
#include <QStringView>
#include <array>
#include <vector>

class QScrollArea;

namespace ui {

class ValueGroup;

class GridItem : public QObject {
    Q_OBJECT
public:
    GridItem(ValueGroup* group, bool isBox, int index, const QString& name, const QRectF& twipsGeometry, const QString& text);

    bool isBox() const { return m_isBox; }
    const QString& text() const { return m_text; }
    void setText(QStringView text);
    void setText(const QString& text) { setText(QStringView(text)); }
    QColor foreColor() const { return m_foreColor; }
    void setForeColor(const QColor& color);
    // The sensor's alarm state: the box's fill (invalid: the plain box) and its words for screen
    // readers (empty for a normal sensor).
    QColor fillColor() const { return m_fillColor; }
    const QString& stateText() const { return m_stateText; }
    void setAlarmLook(const QColor& fill, const QString& stateText);
    // Which sensor this is, from sensors.csv: its alias, said with its place to screen readers, and
    // the box's tooltip (alias, serial number, raw and corrected value). Empty: a sensor without a name.
    const QString& alias() const { return m_alias; }
    const QString& toolTip() const { return m_toolTip; }
    void setIdentity(const QString& alias, const QString& toolTip);
    QRectF geometry() const { return m_geometry; } // twips, relative to the group frame
    void setGeometry(const QRectF& twipsGeometry);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    ValueGroup* group() const { return m_group; }
    int index() const { return m_index; } // r of box or label r

private:
    ValueGroup* m_group;
    bool m_isBox;
    int m_index;
    QString m_text;
    QColor m_foreColor = Qt::black;
    QColor m_fillColor;
    QString m_stateText;
    QString m_alias;
    QString m_toolTip;
    QRectF m_geometry;
    bool m_visible = true;
};

class ValueGroup : public QGroupBox {
    Q_OBJECT
public:
    ValueGroup(int groupNumber, const QString& caption, const QRectF& twipsGeometry, double firstRowTop, QWidget* parent);

    int groupNumber() const { return m_groupNumber; }
    double designFirstRowTop() const { return m_designFirstRowTop; }
    QRectF twipsGeometry() const { return m_geometry; }
    void setTwipsGeometry(const QRectF& geometry);

    // Box r (0-based) of this group, or nullptr when the group has no such box.
    GridItem* box(int r) const;
    GridItem* label(int r) const;
    int boxCount() const { return static_cast<int>(m_boxes.size()); }
    // The index of the visible box under a point of the group (pixels), or -1.
    int boxAt(const QPoint& point) const;

    // Adds element i as a copy of element 0 (size, text) with its box at the given place and its
    // label, of the given width, ending where the box begins.
    void addElement(double left, double top, double labelWidth);
    // Removes every element but element 0, for a layout made anew.
    void removeAddedElements();

    const std::vector<GridItem*>& boxes() const { return m_boxes; }
    const std::vector<GridItem*>& labels() const { return m_labels; }

    // Pixels from the group's top to below its caption.
    int captionHeight() const;
    // Scrolls the grid, when it scrolls, so that this rectangle (pixels of the group) is in view.
    void ensureVisible(const QRect& rect);
    // A box's text or colour shows only in its own rectangle; any other change of an element
    // changes what the group keeps of its look.
    void itemChanged(const GridItem* item, bool onlyLook);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // How a box looks: its picture is drawn once for each look and copied after that.
    struct BoxLook {
        QString text;
        QRgb color;
        QRgb fill;
        QSize size;
        qreal ratio;
        bool operator==(const BoxLook&) const = default;
        friend size_t qHash(const BoxLook& look, size_t seed = 0)
        {
            return qHashMulti(seed, look.text, look.color, look.fill, look.size.width(), look.size.height());
        }
    };

    void invalidateKeptLook();
    // The boxes' places in pixels, and which box a rectangle of pixels is, or -1.
    const std::vector<QRect>& boxRects();
    int boxAt(const QRect& rect);
    // Where the caption is shown when the group's visible part begins at this top.
    QRect captionRect(int top) const;
    const QPixmap& labelPicture();
    QPixmap boxPicture(const GridItem* box, const QSize& size, qreal ratio);
    void paintCaptionAt(QPainter& painter, int top);

    int m_groupNumber;
    double m_designFirstRowTop;
    QRectF m_geometry;
    std::vector<GridItem*> m_boxes;
    std::vector<GridItem*> m_labels;
    QPixmap m_labelPicture;
    std::vector<QRect> m_boxRects;
    QHash<quint64, int> m_boxAt;
    // A box whose change has asked for a paint asks no more until it is painted: a read writes a
    // text and a colour into each box.
    std::vector<bool> m_paintPending;
    // Boxes changed since the last turn of the event loop, painted together at the next.
    std::vector<int> m_changedBoxes;
    static const QEvent::Type BoxesChanged;
    std::vector<int> m_boxesToPaint; // reused by each paint
    static QHash<BoxLook, QPixmap> s_boxLooks;
};

// Group g (1..10) is FrameShow(g - 1).
struct ValueGrid {
    std::array<ValueGroup*, 10> FrameShow{};
    // Fills Frame3 and holds the groups; scrolls only when they need more room than Frame3 has.
    QScrollArea* scrollArea = nullptr;

    // Box r of group g, or nullptr when there is none (g outside 1..10, r beyond the group).
    GridItem* box(int group, int r) const;
};

// Lays out the groups for the configured channels and sensors per channel, anew each time: the
// elements a group had are replaced by copies of element 0. frame3Width in twips.
void BuildValueGrid(ValueGrid& grid, double frame3Width, int channelCount, int sensorsPerChannel);

// Creates the ten group frames with their design element 0 inside Frame3.
void CreateValueGroups(ValueGrid& grid, QWidget* frame3);

} // namespace ui
