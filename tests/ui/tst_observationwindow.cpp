#include "ui/ObservationWindow.h"

#include <QTextEdit>
#include <QtTest>

class TestObservationWindow : public QObject {
    Q_OBJECT
private slots:
    // Offsets count CR LF as two characters: "from offset 8" after a seven-character header
    // starts on the LF, so the whole second line is reached and the header is not.
    void offsetsCountLineEndsAsTwo()
    {
        QTextEdit edit;
        ui::ObservationWindow sn(&edit);
        sn.Append("01#设备下：\r\n通道1\r\n通道2\r\n");
        QCOMPARE(sn.Length(), 7 + 2 + 3 + 2 + 3 + 2);
        sn.FormatRange(8, std::nullopt, QColor(Qt::blue), std::nullopt);
        QCOMPARE(sn.ColorAt(6), QColor(Qt::black));
        QCOMPARE(sn.ColorAt(9), QColor(Qt::blue));
        QCOMPARE(sn.ColorAt(14), QColor(Qt::blue));
        sn.FormatRange(14, 3, std::nullopt, true);
        QVERIFY(!sn.BoldAt(11));
        QVERIFY(sn.BoldAt(14) && sn.BoldAt(16));
        QCOMPARE(sn.ColorAt(16), QColor(Qt::blue));
    }

    // Every writer wraps the same edit in a window of its own; the base bold one of them set
    // after a clear must hold for the next writer's appends too.
    void baseBoldBelongsToTheEdit()
    {
        QTextEdit edit;
        ui::ObservationWindow(&edit).Append("a\r\n");
        QVERIFY(!ui::ObservationWindow(&edit).BoldAt(0));

        ui::ObservationWindow search(&edit);
        search.Clear();
        search.SetBaseBold(true);
        ui::ObservationWindow acknowledgement(&edit);
        acknowledgement.Append("b\r\n");
        QVERIFY(acknowledgement.BoldAt(0));

        acknowledgement.Clear();
        ui::ObservationWindow(&edit).SetBaseBold(false);
        search.Append("c\r\n");
        QVERIFY(!search.BoldAt(0));
    }

    // Before any writer switched it, the window's own font decides.
    void windowFontBeforeTheFirstSwitch()
    {
        QTextEdit edit;
        QFont font = edit.font();
        font.setBold(true);
        edit.setFont(font);
        ui::ObservationWindow sn(&edit);
        sn.Append("x\r\n");
        QVERIFY(sn.BoldAt(0));
    }
};

QTEST_MAIN(TestObservationWindow)
#include "tst_observationwindow.moc"
