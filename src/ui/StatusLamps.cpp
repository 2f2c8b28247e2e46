#include "ui/StatusLamps.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>

namespace ui {

namespace {

struct LampLook {
    const char* name;
    QColor color;
    const char* meaning;
};

LampLook LookOf(Lamp lamp)
{
    switch (lamp) {
    case Lamp::Connected: return {"imgConnected", QColor(0, 200, 0), QT_TRANSLATE_NOOP("StatusLamps", "绿：请求已发出，或应答已收到")};
    case Lamp::Sending: return {"ImgYellow", QColor(240, 200, 0), QT_TRANSLATE_NOOP("StatusLamps", "黄：测量请求发送中，等待应答")};
    case Lamp::NotConnected: break;
    }
    return {"imgNotConnected", QColor(220, 0, 0), QT_TRANSLATE_NOOP("StatusLamps", "红：端口未打开，请求未发出")};
}

} // namespace

QString LampLegend()
{
    QStringList lines{QCoreApplication::translate("StatusLamps", "数据采集通讯状态指示")};
    for (const Lamp lamp : {Lamp::Connected, Lamp::Sending, Lamp::NotConnected})
        lines << QCoreApplication::translate("StatusLamps", LookOf(lamp).meaning);
    return lines.join(QLatin1Char('\n'));
}

QLabel* CreateStatusLamp(QWidget* parent, Lamp which, const QRect& geometry)
{
    const LampLook look = LookOf(which);
    const QColor& color = look.color;
    auto* lamp = new QLabel(parent);
    lamp->setObjectName(QString::fromLatin1(look.name));
    lamp->setGeometry(geometry);
    lamp->setToolTip(LampLegend());
    lamp->setAccessibleName(QCoreApplication::translate("StatusLamps", "数据采集通讯状态指示"));
    lamp->setAccessibleDescription(QCoreApplication::translate("StatusLamps", look.meaning));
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
