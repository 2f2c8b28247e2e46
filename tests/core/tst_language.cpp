// The window's language: from the system's preferred languages, or from --lang.

#include "core/Language.h"

#include <QTranslator>
#include <QtTest>

Q_DECLARE_METATYPE(UiLanguage)
Q_DECLARE_METATYPE(std::optional<UiLanguage>)

class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void followsTheSystem_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<UiLanguage>("expected");
        QTest::newRow("Chinese, China") << QStringList{"zh-CN"} << UiLanguage::Chinese;
        QTest::newRow("Chinese, Taiwan, with script") << QStringList{"zh-Hant-TW", "zh-TW"} << UiLanguage::Chinese;
        QTest::newRow("Chinese, underscore form") << QStringList{"zh_CN"} << UiLanguage::Chinese;
        QTest::newRow("C locale") << QStringList{"C"} << UiLanguage::Chinese;
        QTest::newRow("POSIX locale") << QStringList{"POSIX"} << UiLanguage::Chinese;
        QTest::newRow("nothing set") << QStringList{} << UiLanguage::Chinese;
        QTest::newRow("English") << QStringList{"en-US", "en"} << UiLanguage::English;
        QTest::newRow("German") << QStringList{"de-DE"} << UiLanguage::English;
        QTest::newRow("English preferred over Chinese") << QStringList{"en-GB", "zh-CN"} << UiLanguage::English;
        QTest::newRow("Chinese preferred over English") << QStringList{"zh-CN", "en-US"} << UiLanguage::Chinese;
        QTest::newRow("a language merely beginning with zh") << QStringList{"zha-CN"} << UiLanguage::English;
    }
    void followsTheSystem()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(UiLanguage, expected);
        QCOMPARE(LanguageForLocale(uiLanguages), expected);
    }

    void parsesTheOption_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<UiLanguage>>("expected");
        QTest::newRow("zh") << "zh" << std::optional(UiLanguage::Chinese);
        QTest::newRow("en") << "en" << std::optional(UiLanguage::English);
        for (const char* bad : {"", "EN", "english", "zh-CN", "fr", " en"})
            QTest::newRow(bad) << QString::fromLatin1(bad) << std::optional<UiLanguage>();
    }
    void parsesTheOption()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<UiLanguage>, expected);
        QCOMPARE(ParseLanguage(text), expected);
    }

    // Chinese is the source and needs no translator; English is built into the programs.
    void translatorsComeFromTheResources()
    {
        QVERIFY(!LoadTranslator(UiLanguage::Chinese));
        const auto english = LoadTranslator(UiLanguage::English);
        QVERIFY(english);
        QVERIFY(!english->isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
