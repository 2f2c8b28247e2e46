#include "support/TestWindow.h"

#include <QAccessible>
#include <QtTest>

namespace {

QByteArray modSet(int channels, int sensors)
{
    return QStringLiteral("1,%1,%2,1\r\n").arg(channels).arg(sensors).toLatin1();
}

} // namespace

class TestValueGrid : public QObject {
    Q_OBJECT
private slots:
    // Rows, columns and places of the boxes for the sensor counts where the layout rule changes.
    void rowsAndColumns_data()
    {
        QTest::addColumn<int>("sensors");
        QTest::addColumn<int>("element");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("left");
        const double h = 6315, w = 14375;
        QTest::newRow("19 sensors: step H/20") << 19 << 18 << 19 * h / 20 << 420.0;
        QTest::newRow("20 sensors: step H/21, one column") << 20 << 19 << 20 * h / 21 << 420.0;
        QTest::newRow("21 sensors: position 21 starts column two") << 21 << 20 << h / 21 << w / 2 + 420;
        QTest::newRow("40 sensors: position 21 at 420 + 7187.5") << 40 << 20 << h / 21 << 420 + 7187.5;
        QTest::newRow("160 sensors: last of eight columns") << 160 << 159 << 20 * h / 21 << 7 * (w / 8) + 420;
    }
    void rowsAndColumns()
    {
        QFETCH(int, sensors);
        QFETCH(int, element);
        QFETCH(double, top);
        QFETCH(double, left);
        TestWindow w("4,9600\r\n", modSet(1, sensors));
        for (int g = 1; g <= 10; ++g)
            QCOMPARE(w->grid.FrameShow[g - 1]->boxCount(), sensors); // hidden groups are filled too
        const GridItem* box = w->grid.box(1, element);
        QVERIFY(box);
        QVERIFY(qAbs(box->geometry().top() - top) < 0.05);
        QVERIFY(qAbs(box->geometry().left() - left) < 0.05);
        const GridItem* label = w->findChild<GridItem*>(QStringLiteral("lblValue1_%1").arg(element));
        QCOMPARE(label->text(), QStringLiteral("%1#").arg(element + 1));
        QVERIFY(qAbs(label->geometry().left() - (left - 300)) < 0.05);
        QVERIFY(!w->grid.box(1, sensors));
    }

    void singleSensor()
    {
        TestWindow w("4,9600\r\n", modSet(1, 1));
        QCOMPARE(w->grid.FrameShow[0]->boxCount(), 1);
        QCOMPARE(w->grid.box(1, 0)->geometry().left(), 420.0);
        QCOMPARE(w->grid.box(1, 0)->geometry().top(), 300.0);
        QCOMPARE(w->grid.FrameShow[0]->label(0)->text(), QString("1#"));
        QCOMPARE(w->grid.box(7, 0)->geometry().top(), 240.0); // design tops kept
        QCOMPARE(w->grid.box(4, 0)->geometry().top(), 360.0);
    }

    void threeChannels()
    {
        TestWindow w("4,9600\r\n", modSet(3, 40));
        const double width = 14375.0 / 3;
        for (int g = 0; g < 3; ++g) {
            const QRectF frame = w->grid.FrameShow[g]->twipsGeometry();
            QVERIFY(!w->grid.FrameShow[g]->isHidden());
            QVERIFY(qAbs(frame.width() - width) < 0.05);
            QVERIFY(qAbs(frame.left() - (250 + g * (width + 250))) < 0.05);
            QCOMPARE(frame.height(), 6315.0);
        }
        for (int g = 3; g < 10; ++g) {
            QVERIFY(w->grid.FrameShow[g]->isHidden());
            QCOMPARE(w->grid.FrameShow[g]->boxCount(), 40);
        }
    }

    void captionsAndNames()
    {
        TestWindow w;
        QCOMPARE(w->grid.FrameShow[3]->title(), QString("温湿度组"));
        QCOMPARE(w->grid.FrameShow[9]->title(), QString("温度组10"));
        QCOMPARE(w->grid.FrameShow[0]->title(), QString("温度组1"));
        QCOMPARE(w->findChild<QObject*>("FrameShow_9"), w->grid.FrameShow[9]);
        QCOMPARE(w->findChild<GridItem*>("txtValue3_5"), w->grid.box(3, 5));
        QVERIFY(!w->grid.box(0, 0));
        QVERIFY(!w->grid.box(11, 0));
    }

    // Screen readers reach each box's group, position and value.
    void accessibility()
    {
        TestWindow w;
        w->show();
        QAccessible::setActive(true);
        w->grid.box(1, 4)->setText("25.00");
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(w->grid.FrameShow[0]);
        QVERIFY(group);
        QCOMPARE(group->childCount(), 80);
        QAccessibleInterface* box = group->child(9);
        QVERIFY(box);
        QCOMPARE(box->text(QAccessible::Name), QString("温度组1 5#"));
        QCOMPARE(box->text(QAccessible::Value), QString("25.00"));
        QCOMPARE(group->indexOfChild(box), 9);
        QCOMPARE(box->parent()->object(), w->grid.FrameShow[0]);
    }
};

QTEST_MAIN(TestValueGrid)
#include "tst_valuegrid.moc"
