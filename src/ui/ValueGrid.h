#pragma once
// The value grid: ten group frames of value boxes and row labels. With up to 10 x 160 boxes and
// as many labels, each box is a light object that its group frame paints, not a widget of its
// own; each still carries its control name ("txtValue3_5", "lblValue3_5") and is reachable by
// screen readers through the group's accessibility interface.

#include <QColor>
#include <QGroupBox>
#include <QObject>
#include <QRectF>
#include <array>
#include <vector>

class ValueGroup;

class GridItem : public QObject {
    Q_OBJECT
public:
    GridItem(ValueGroup* group, bool isBox, const QString& name, const QRectF& twipsGeometry, const QString& text);

    bool isBox() const { return m_isBox; }
    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor foreColor() const { return m_foreColor; }
    void setForeColor(const QColor& color);
    QRectF geometry() const { return m_geometry; } // twips, relative to the group frame
    void setGeometry(const QRectF& twipsGeometry);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    ValueGroup* group() const { return m_group; }

private:
    void repaint();

    ValueGroup* m_group;
    bool m_isBox;
    QString m_text;
    QColor m_foreColor = Qt::black;
    QRectF m_geometry;
    bool m_visible = true;
};

class ValueGroup : public QGroupBox {
    Q_OBJECT
public:
    ValueGroup(int groupNumber, const QString& caption, const QRectF& twipsGeometry, double firstRowTop, QWidget* parent);

    int groupNumber() const { return m_groupNumber; }
    QRectF twipsGeometry() const { return m_geometry; }
    void setTwipsGeometry(const QRectF& geometry);

    // Box r (0-based) of this group, or nullptr when the group has no such box.
    GridItem* box(int r) const;
    GridItem* label(int r) const;
    int boxCount() const { return static_cast<int>(m_boxes.size()); }
    // The index of the visible box under a point of the group (pixels), or -1.
    int boxAt(const QPoint& point) const;

    // Adds element i as a copy of element 0 (size, text) at the given place.
    void addElement(double left, double top);
    void moveFirstElement(double boxLeft, double labelLeft);

    const std::vector<GridItem*>& boxes() const { return m_boxes; }
    const std::vector<GridItem*>& labels() const { return m_labels; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_groupNumber;
    QRectF m_geometry;
    std::vector<GridItem*> m_boxes;
    std::vector<GridItem*> m_labels;
};

// Group g (1..10) is FrameShow(g - 1).
struct ValueGrid {
    std::array<ValueGroup*, 10> FrameShow{};

    // Box r of group g, or nullptr when there is none (g outside 1..10, r beyond the group).
    GridItem* box(int group, int r) const;
};

// Lays out the groups for the configured channels and sensors per channel. frame3Width in twips.
void BuildValueGrid(ValueGrid& grid, double frame3Width, int channelCount, int sensorsPerChannel);

// Creates the ten group frames with their design element 0 inside Frame3.
void CreateValueGroups(ValueGrid& grid, QWidget* frame3);
