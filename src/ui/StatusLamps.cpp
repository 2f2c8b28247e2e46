#include "ui/StatusLamps.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>

namespace ui {

QLabel* CreateStatusLamp(QWidget* parent, const QString& name, const QColor& color, const QRect& geometry)
{
    auto* lamp = new QLabel(parent);
    lamp->setObjectName(name);
    lamp->setGeometry(geometry);
    lamp->setToolTip(QCoreApplication::translate("StatusLamps", "数据采集通讯状态指示"));
    lamp->setAccessibleName(QCoreApplication::translate("StatusLamps", "数据采集通讯状态指示"));
    lamp->setAccessibleDescription(name);
    lamp->setScaledContents(true);
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient light(QPointF(12, 11), 16);
    light.setColorAt(0, color.lighter(170));
    light.setColorAt(1, color.darker(110));
    painter.setBrush(light);
    painter.setPen(QPen(color.darker(160), 1.5));
    painter.drawEllipse(QRectF(2, 2, 28, 28));
    painter.end();
    lamp->setPixmap(pixmap);
    return lamp;
}

void BringToFront(QLabel* lamp)
{
    lamp->raise();
}

QLabel* FrontLamp(QWidget* lampHolder)
{
    // Qt keeps siblings in stacking order: the last child is on top.
    QLabel* front = nullptr;
    for (QObject* child : lampHolder->children())
        if (auto* lamp = qobject_cast<QLabel*>(child))
            front = lamp;
    return front;
}

} // namespace ui
