#include "handlers/RequestSequence.h"
#include "support/TestWindow.h"
#include "ui/Twips.h"
#include "window/WindowHandlers.h"

#include <QAccessible>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

namespace {

QByteArray modSet(int channels, int sensors)
{
    return QStringLiteral("1,%1,%2,1\r\n").arg(channels).arg(sensors).toLatin1();
}

QRect pixels(const ui::GridItem* item)
{
    return ui::twips::toPixels(item->geometry());
}

// An answer of the module with these raw values.
serial::Bytes answerOf(std::initializer_list<std::uint16_t> values)
{
    serial::Bytes answer{1, 3, static_cast<std::uint8_t>(2 * values.size())};
    for (const std::uint16_t value : values) {
        answer.push_back(static_cast<std::uint8_t>(value >> 8));
        answer.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
    answer.insert(answer.end(), {0x12, 0x34});
    return answer;
}

// At every layout: no two boxes or labels meet, each stays inside its group's frame, each label holds
// its whole text and ends where its box begins, each box holds the widest value, and the groups lie
// side by side inside the scrolled area. What is wrong, or nothing.
QString problemWithTexts(ui::MainWindow& window, int channels, int sensors)
{
    const QFontMetrics metrics = window.grid.FrameShow[0]->fontMetrics();
    const int widestValue = std::max(metrics.horizontalAdvance("-255.35"), metrics.horizontalAdvance("未识别"));
    const QRect content = window.grid.scrollArea->widget()->rect();
    QRect previousGroup;
    for (int g = 1; g <= channels; ++g) {
        const ui::ValueGroup* group = window.grid.FrameShow[g - 1];
        if (!content.contains(group->geometry()) || group->geometry().intersects(previousGroup))
            return QString("group %1 out of place").arg(g);
        previousGroup = group->geometry();
        const QRect inside = group->rect().adjusted(1, group->captionHeight(), -1, -1);
        std::vector<QRect> items;
        for (int r = 0; r < sensors; ++r) {
            const QRect box = pixels(group->box(r));
            const QRect label = pixels(group->label(r));
            const QString element = QString("element %1 of group %2").arg(r).arg(g);
            if (r > 0 && !(inside.contains(box) && inside.contains(label)))
                return element + " cut by its group";
            if (label.right() + 1 != box.left() || label.width() < metrics.horizontalAdvance(group->label(r)->text()))
                return element + ": label cut or away from its box";
            if (box.width() < widestValue + 3 || box.height() < metrics.height())
                return element + ": box too small for a value";
            items.push_back(box);
            items.push_back(label);
        }
        for (std::size_t i = 0; i < items.size(); ++i)
            for (std::size_t j = i + 1; j < items.size(); ++j)
                if (items[i].intersects(items[j]))
                    return QString("items %1 and %2 of group %3 meet").arg(i).arg(j).arg(g);
    }
    return {};
}

// The screen as the window last painted it, against the window drawn afresh: the grid's part.
bool gridShowsWhatItHolds(ui::MainWindow& window)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
    const qreal ratio = window.devicePixelRatioF();
    const QRect grid(window.Frame3->mapTo(&window, QPoint()), window.Frame3->size());
    const QRect source(grid.topLeft() * ratio, grid.size() * ratio);
    const QImage onScreen = window.screen()->grabWindow(window.winId()).toImage().copy(source);
    const QImage afresh = window.grab().toImage().copy(source);
    return onScreen.convertToFormat(QImage::Format_RGB32) == afresh.convertToFormat(QImage::Format_RGB32);
}

// Whether the box as shown on screen has text of a red.
bool showsRed(ui::MainWindow& window, const ui::GridItem* box)
{
    const qreal ratio = window.devicePixelRatioF();
    const QRect rect(box->group()->mapTo(&window, pixels(box).topLeft()), pixels(box).size());
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage().copy(QRect(rect.topLeft() * ratio, rect.size() * ratio));
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (const QColor c = shown.pixelColor(x, y); c.red() > 150 && c.green() < 100 && c.blue() < 100)
                return true;
    return false;
}

} // namespace

class TestValueGrid : public QObject {
    Q_OBJECT
private slots:
    // The design places hold while the texts fit them, so the widths of texts must be the same on every
    // system: hinted up and down only, as Debian's fontconfig has it (FreeType elsewhere hints across
    // too, and rounds each digit a pixel wider).
    void initTestCase()
    {
        QFont font = QApplication::font();
        font.setHintingPreference(QFont::PreferVerticalHinting);
        QApplication::setFont(font);
    }

    // Layouts that fit keep the designed places: rows, columns and places of the boxes for the sensor
    // counts where the layout rule changes.
    void designedPlaces_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("sensors");
        QTest::addColumn<int>("element");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("left");
        const double h = 6315, w = 14375;
        QTest::newRow("19 sensors: step H/20") << 1 << 19 << 18 << 19 * h / 20 << 420.0;
        QTest::newRow("20 sensors: step H/21, one column") << 1 << 20 << 19 << 20 * h / 21 << 420.0;
        QTest::newRow("21 sensors: position 21 starts column two") << 1 << 21 << 20 << h / 21 << w / 2 + 420;
        QTest::newRow("40 sensors: position 21 at 420 + 7187.5") << 1 << 40 << 20 << h / 21 << 420 + 7187.5;
        QTest::newRow("160 sensors: last of eight columns") << 1 << 160 << 159 << 20 * h / 21 << 7 * (w / 8) + 420;
        QTest::newRow("4 x 40: position 40") << 4 << 40 << 39 << 20 * h / 21 << w / 8 + 420;
        QTest::newRow("2 x 80: position 61") << 2 << 80 << 60 << h / 21 << 3 * (w / 8) + 420;
    }
    void designedPlaces()
    {
        QFETCH(int, channels);
        QFETCH(int, sensors);
        QFETCH(int, element);
        QFETCH(double, top);
        QFETCH(double, left);
        TestWindow w("4,9600\r\n", modSet(channels, sensors));
        for (int g = 1; g <= 10; ++g)
            QCOMPARE(w->grid.FrameShow[g - 1]->boxCount(), sensors); // hidden groups are filled too
        const ui::GridItem* box = w->grid.box(channels, element);
        QVERIFY(box);
        QVERIFY(qAbs(box->geometry().top() - top) < 0.05);
        QVERIFY(qAbs(box->geometry().left() - left) < 0.05);
        QCOMPARE(box->geometry().size(), QSizeF(735, 270));
        const double width = (15375.0 - 1000) / channels;
        const QRectF frame = w->grid.FrameShow[channels - 1]->twipsGeometry();
        QVERIFY(qAbs(frame.width() - width) < 0.05);
        QCOMPARE(frame.height(), 6315.0);
        QVERIFY(!w->grid.box(channels, sensors));
        // Nothing to scroll.
        QCOMPARE(w->grid.scrollArea->widget()->size(), w->Frame3->size());
    }

    void singleSensor()
    {
        TestWindow w("4,9600\r\n", modSet(10, 1));
        QCOMPARE(w->grid.FrameShow[0]->boxCount(), 1);
        QCOMPARE(w->grid.box(1, 0)->geometry(), QRectF(420, 300, 735, 270));
        QCOMPARE(w->grid.FrameShow[0]->label(0)->geometry(), QRectF(120, 300, 300, 270));
        QCOMPARE(w->grid.FrameShow[0]->label(0)->text(), QString("1#"));
        QCOMPARE(w->grid.box(7, 0)->geometry().top(), 240.0); // design tops kept
        QCOMPARE(w->grid.box(4, 0)->geometry().top(), 360.0);
        QCOMPARE(w->grid.box(9, 0)->geometry().top(), 360.0);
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

    // The humidity group's first box stands lower than the others by design; where that would
    // cover the box below it, it stands in its row.
    void firstBoxClearOfTheNext()
    {
        TestWindow w("4,9600\r\n", modSet(4, 40));
        QVERIFY(qAbs(w->grid.box(4, 0)->geometry().top() - 6315.0 / 21) < 0.05);
        QVERIFY(!pixels(w->grid.box(4, 0)).intersects(pixels(w->grid.box(4, 1))));
        QCOMPARE(w->grid.box(1, 0)->geometry().top(), 300.0);
        QCOMPARE(w->grid.box(7, 0)->geometry().top(), 240.0);
    }

    // Every text whole at every layout, the extremes of ModSet.set included; the grid scrolls
    // sideways exactly where the design has no room.
    void everyTextWhole_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("sensors");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("1 x 1") << 1 << 1 << false;
        QTest::newRow("1 x 40") << 1 << 40 << false;
        QTest::newRow("1 x 160") << 1 << 160 << false;
        QTest::newRow("4 x 40") << 4 << 40 << false;
        QTest::newRow("10 x 1") << 10 << 1 << false;
        QTest::newRow("3 x 160") << 3 << 160 << true;
        QTest::newRow("4 x 80") << 4 << 80 << true;
        QTest::newRow("10 x 40") << 10 << 40 << true;
        QTest::newRow("10 x 160") << 10 << 160 << true;
    }
    void everyTextWhole()
    {
        QFETCH(int, channels);
        QFETCH(int, sensors);
        QFETCH(bool, scrolls);
        TestWindow w("4,9600\r\n", modSet(channels, sensors));
        const QString problem = problemWithTexts(*w, channels, sensors);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QRect content = w->grid.scrollArea->widget()->rect();
        QCOMPARE(content.width() > w->Frame3->width(), scrolls);
        // Scrolling sideways, the rows still fit: no scrolling down as well.
        const int scrollBar = scrolls ? w->grid.scrollArea->horizontalScrollBar()->sizeHint().height() : 0;
        QVERIFY(content.height() <= w->Frame3->height() - scrollBar);
    }

    // With a font too large for the designed rows, the rows move apart and the grid scrolls down
    // too; the captions stay at the top of the view.
    void captionsStayInView()
    {
        const QFont font = QApplication::font();
        QFont large = font;
        large.setPixelSize(24);
        QApplication::setFont(large);
        const auto restoreFont = qScopeGuard([&font] { QApplication::setFont(font); });
        TestWindow w("4,9600\r\n", modSet(2, 40));
        const QString problem = problemWithTexts(*w, 2, 40);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        w->SSTab1->setCurrentIndex(0);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w->windowHandle()));

        QScrollBar* down = w->grid.scrollArea->verticalScrollBar();
        QVERIFY(down->maximum() > 0);
        for (const ui::ValueGroup* group : {w->grid.FrameShow[0], w->grid.FrameShow[1]}) {
            down->setValue(0);
            const QRect caption(group->mapTo(w->grid.scrollArea->viewport(), QPoint()), QSize(group->width(), group->captionHeight()));
            const QImage atTop = w->grid.scrollArea->viewport()->grab(caption).toImage();
            down->setValue(down->maximum());
            QCOMPARE(w->grid.scrollArea->viewport()->grab(caption).toImage(), atTop);
        }
    }

    void captionsAndNames()
    {
        TestWindow w;
        QCOMPARE(w->grid.FrameShow[3]->title(), QString("温湿度组"));
        QCOMPARE(w->grid.FrameShow[9]->title(), QString("温度组10"));
        QCOMPARE(w->grid.FrameShow[0]->title(), QString("温度组1"));
        QCOMPARE(w->findChild<QObject*>("FrameShow_9"), w->grid.FrameShow[9]);
        QCOMPARE(w->findChild<ui::GridItem*>("txtValue3_5"), w->grid.box(3, 5));
        QVERIFY(!w->grid.box(0, 0));
        QVERIFY(!w->grid.box(11, 0));
    }

    // Screen readers reach each box's group and position, its value, its text and its colour. (Its
    // announcements reach only a running accessibility bridge, which test machines lack.)
    void accessibility()
    {
        TestWindow w("4,9600\r\n", modSet(4, 40));
        w->show();
        QAccessible::setActive(true);
        ui::GridItem* box = w->grid.box(3, 4);
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(w->grid.FrameShow[2]);
        QCOMPARE(group->childCount(), 80);
        QAccessibleInterface* boxFace = group->child(9);
        QCOMPARE(boxFace->object(), box);
        QCOMPARE(group->indexOfChild(boxFace), 9);
        QCOMPARE(boxFace->parent()->object(), w->grid.FrameShow[2]);
        QCOMPARE(boxFace->text(QAccessible::Name), QString("温度组3 5#"));
        const auto seen = [&] {
            QAccessibleTextInterface* text = boxFace->textInterface();
            int start = 0, end = 0;
            return QStringList{boxFace->text(QAccessible::Value), text->text(0, text->characterCount()),
                               boxFace->valueInterface()->currentValue().toString(), boxFace->text(QAccessible::Description),
                               text->attributes(0, &start, &end)};
        };

        w.handlers().measurement.DoData(answerOf({1, 2, 3, 4, 2050}), 3, 40);
        QCOMPARE(seen(), QStringList({"20.50", "20.50", "20.5", "黑色", "color:rgb(0,0,0);"}));

        w.handlers().measurement.DoData(answerOf({1, 2, 3, 4, 0xBAD2}), 3, 40);
        QCOMPARE(seen(), QStringList({"未接线", "未接线", "", "黑色", "color:rgb(0,0,0);"}));

        handlers::PaintGroupAwaited(w.context(), 3, true);
        QCOMPARE(seen(), QStringList({"", "", "", "红色：等待数值", "color:rgb(255,0,0);"}));
    }

    // What a read and the awaited painting change is painted, and only that: the window on screen
    // matches the window drawn afresh.
    void paintsWhatChanged_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("sensors");
        QTest::newRow("1 x 160") << 1 << 160;
        QTest::newRow("10 x 40") << 10 << 40;
    }
    void paintsWhatChanged()
    {
        QFETCH(int, channels);
        QFETCH(int, sensors);
        TestWindow w("4,9600\r\n", modSet(channels, sensors));
        w->SSTab1->setCurrentIndex(0);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w->windowHandle()));
        QVERIFY(gridShowsWhatItHolds(*w));
        handlers::PaintGroupAwaited(w.context(), 1, false); // red, texts kept
        QVERIFY(gridShowsWhatItHolds(*w));
        QVERIFY(showsRed(*w, w->grid.box(1, 0)));
        handlers::PaintGroupAwaited(w.context(), 1, true);
        QVERIFY(gridShowsWhatItHolds(*w));
        w.handlers().measurement.DoData(answerOf({2050, 0xBAD2, 0xB492, 0xFF38}), 1, sensors);
        QVERIFY(gridShowsWhatItHolds(*w));
        QVERIFY(!showsRed(*w, w->grid.box(1, 0)));
        QCOMPARE(w->grid.box(1, 1)->text(), QString("未接线"));
        w->grid.scrollArea->horizontalScrollBar()->setValue(w->grid.scrollArea->horizontalScrollBar()->maximum());
        w.handlers().measurement.DoData(answerOf({2051}), channels, sensors);
        QVERIFY(gridShowsWhatItHolds(*w));
    }
};

QTEST_MAIN(TestValueGrid)
#include "tst_valuegrid.moc"
