#include "support/TestWindow.h"
#include "ui/AlarmLook.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QtTest>
#include <functional>

using alarms::Severity;
using alarms::State;

namespace {

// Where the box is in the window, in device pixels.
QRect Place(ui::MainWindow& window, const ui::GridItem* box)
{
    const qreal ratio = window.devicePixelRatioF();
    const QRect local = ui::twips::toPixels(box->geometry());
    return QRect(box->group()->mapTo(&window, local.topLeft()) * ratio, local.size() * ratio);
}

// The box as it is on screen, painted change by change.
QImage Shown(ui::MainWindow& window, const ui::GridItem* box)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
    return window.screen()->grabWindow(window.winId()).toImage().copy(Place(window, box));
}

int Count(const QImage& image, const std::function<bool(QColor)>& matches)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += matches(image.pixelColor(x, y));
    return count;
}

} // namespace

class TestAlarmLook : public QObject {
    Q_OBJECT
private slots:
    // The fill of every state is its own, and none is the white of a plain box, the red of a box
    // awaiting its value or the black of values and fault words.
    void fillsStandApart()
    {
        const std::vector<QColor> fills = {
            ui::AlarmFill(State::High, Severity::Warning), ui::AlarmFill(State::High, Severity::Critical),
            ui::AlarmFill(State::Low, Severity::Warning),  ui::AlarmFill(State::Low, Severity::Critical),
            ui::AlarmFill(State::Rising, Severity::Warning), ui::AlarmFill(State::Fault, Severity::None),
            ui::AlarmFill(State::Suspect, Severity::None), ui::AlarmFill(State::Silent, Severity::None)};
        for (std::size_t i = 0; i < fills.size(); ++i) {
            QVERIFY(fills[i].isValid());
            for (const QColor other : {QColor(Qt::white), QColor(Qt::red), QColor(Qt::black)})
                QVERIFY(fills[i] != other);
            for (std::size_t j = i + 1; j < fills.size(); ++j)
                QVERIFY2(fills[i] != fills[j], qPrintable(QString("%1 and %2").arg(i).arg(j)));
        }
        QVERIFY(!ui::AlarmFill(State::Normal, Severity::None).isValid());
    }

    // On screen a box shows its state's fill behind its text, the red of a value awaited included,
    // and the plain box again when the state is gone; what is painted bit by bit matches a fresh paint.
    void boxShowsFill()
    {
        TestWindow w;
        w->SSTab1->setCurrentIndex(0);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(&*w));
        ui::GridItem* box = w->grid.box(1, 0);
        const QColor silent = ui::AlarmFill(State::Silent, Severity::None);
        box->setText(QStringLiteral("88.88"));
        box->setForeColor(Qt::red);
        box->setAlarmLook(silent, alarms::ShownStateText(State::Silent));
        QImage shown = Shown(*w, box);
        QVERIFY(Count(shown, [&](QColor c) { return c == silent; }) > shown.width() * shown.height() / 2);
        QVERIFY(Count(shown, [](QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; }) > 0);
        QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), w->grab().toImage().copy(Place(*w, box)).convertToFormat(QImage::Format_RGB32));

        box->setAlarmLook({}, {});
        shown = Shown(*w, box);
        QCOMPARE(Count(shown, [&](QColor c) { return c == silent; }), 0);
    }

    // The legend stands beside the tabs while the data tab shows, naming each fill.
    void legendOnDataTab()
    {
        TestWindow w;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(&*w));
        w->SSTab1->setCurrentIndex(0);
        QVERIFY(w->alarmLegend->isVisible());
        const QList<QLabel*> entries = w->alarmLegend->findChildren<QLabel*>();
        QCOMPARE(entries.size(), 6);
        QStringList words;
        for (const QLabel* entry : entries)
            words << entry->text();
        for (const State state : {State::High, State::Low, State::Rising, State::Fault, State::Suspect, State::Silent})
            QVERIFY(words.contains(alarms::ShownStateText(state)));
        w->SSTab1->setCurrentIndex(2);
        QVERIFY(!w->alarmLegend->isVisible());
    }
};

QTEST_MAIN(TestAlarmLook)
#include "tst_alarmlook.moc"
