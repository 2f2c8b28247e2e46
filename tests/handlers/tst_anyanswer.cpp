// Every response handling of the address and serial-number commands takes answers of any
// length and content: it reads nothing beyond what arrived and ends in a defined state.

#include "support/TestWindow.h"

#include "ui/ObservationWindow.h"

#include <QLineEdit>
#include <QRandomGenerator>
#include <QTextEdit>
#include <QtTest>

class TestAnyAnswer : public QObject {
    Q_OBJECT
private slots:
    void anyLengthAnyContent()
    {
        TestWindow w;
        // The boxes as large as they can be, so every handling wants more than arrives.
        w->TXTsensorID->setText("255");
        w->txtSearchNum->setText("255");
        w->txtSearchChannel->setText("250");
        QRandomGenerator random(5);
        for (const qint16 kind : {handlers::PendingKinds::ManualReadIn, handlers::PendingKinds::ReadSerials, handlers::PendingKinds::Search,
                                  handlers::PendingKinds::ChangeAddress, handlers::PendingKinds::ReadAddress}) {
            for (int length = 1; length <= 540; length += (length < 20 ? 1 : 13)) {
                QByteArray answer(length, Qt::Uninitialized);
                for (char& byte : answer)
                    byte = char(random.bounded(256));
                if (length > 1 && random.bounded(2))
                    answer[1] = char(kind == handlers::PendingKinds::ReadAddress ? 0x25 : 0x06);
                w.state().PendingKind = kind;
                w.state().ExpectedLength = qint16(length + random.bounded(2) * 600);
                w.comm()->setRThreshold(1);
                w->txtSn->clear();
                w.line->feed(answer);
                QCOMPARE(w->txtState->toPlainText().size(), 3 * length);
                // One line per count or position that arrived, never more than ReadSerials holds.
                const int lines = w->txtSn->document()->blockCount();
                QVERIFY(lines <= (kind == handlers::PendingKinds::ReadSerials ? 2 + 65 + 1 : length + 3));
            }
        }
        QVERIFY(w.line->sent.isEmpty());
    }
};

QTEST_MAIN(TestAnyAnswer)
#include "tst_anyanswer.moc"
