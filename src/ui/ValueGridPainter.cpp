// The painting of a value group: its frame and labels from one kept picture, each box from a picture
// kept for its look, and only the boxes that changed when nothing else did.

#include "ui/Twips.h"
#include "ui/ValueGrid.h"
#include "ui/ValueGridLayout.h"

#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>
#include <QStyle>
#include <QStyleOptionGroupBox>

namespace ui {

namespace {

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

quint64 rectKey(const QRect& r)
{
    return quint64(quint16(r.x())) << 48 | quint64(quint16(r.y())) << 32 | quint64(quint16(r.width())) << 16 | quint16(r.height());
}

} // namespace

QHash<ValueGroup::BoxLook, QPixmap> ValueGroup::s_boxLooks;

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
    painter.drawStaticText(grid::BoxTextIndent, (size.height() - fontMetrics().height()) / 2, laidOut(box->text()));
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

} // namespace ui
