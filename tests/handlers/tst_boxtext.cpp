#include "handlers/BoxText.h"

#include <QLocale>
#include <QtTest>

using namespace handlers;

class TestBoxText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // A box text through the three conversions; -1 stands for "refused".
    void conversions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<int>("integerByte");
        QTest::addColumn<int>("roundedByte");
        const double none = qQNaN();
        QTest::newRow("2.7") << "2.7" << 2.7 << 2 << 3;
        QTest::newRow("-0.5") << "-0.5" << -0.5 << -1 << 0; // floor is -1: refused; -0.5 rounds to even 0
        QTest::newRow("2.5") << "2.5" << 2.5 << 2 << 2;
        QTest::newRow("3.5") << "3.5" << 3.5 << 3 << 4;
        QTest::newRow("blanks") << " 7 " << 7.0 << 7 << 7;
        QTest::newRow("empty") << "" << none << -1 << -1;
        QTest::newRow("letters") << "abc" << none << -1 << -1;
        QTest::newRow("256") << "256" << 256.0 << -1 << -1;
        QTest::newRow("255.9") << "255.9" << 255.9 << 255 << -1;
        QTest::newRow("-1") << "-1" << -1.0 << -1 << -1;
        QTest::newRow("leading zero") << "01" << 1.0 << 1 << 1;
        QTest::newRow("infinity") << "inf" << none << -1 << -1;
    }
    void conversions()
    {
        QFETCH(QString, text);
        QFETCH(double, number);
        QFETCH(int, integerByte);
        QFETCH(int, roundedByte);
        const auto n = NumberOfText(text);
        QCOMPARE(n.has_value(), !qIsNaN(number));
        if (n)
            QCOMPARE(*n, number);
        const auto a = ByteOfIntegerPart(text);
        QCOMPARE(a ? int(*a) : -1, integerByte);
        const auto b = ByteRounded(text);
        QCOMPARE(b ? int(*b) : -1, roundedByte);
    }

    void twoDigitForms()
    {
        QCOMPARE(TwoDigitForm("1"), QString("01"));
        QCOMPARE(TwoDigitForm("01"), QString("01"));
        QCOMPARE(TwoDigitForm("12"), QString("12"));
        QCOMPARE(TwoDigitForm("123"), QString("123"));
        QCOMPARE(TwoDigitForm("x1"), QString("x1"));
    }
};

QTEST_APPLESS_MAIN(TestBoxText)
#include "tst_boxtext.moc"
