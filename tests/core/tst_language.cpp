// The window's language: from the system's preferred languages, or from --lang.

#include "core/Language.h"

#include <QTranslator>
#include <QtTest>

Q_DECLARE_METATYPE(core::UiLanguage)
Q_DECLARE_METATYPE(std::optional<core::UiLanguage>)

class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void followsTheSystem_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<core::UiLanguage>("expected");
        QTest::newRow("Chinese, China") << QStringList{"zh-CN"} << core::UiLanguage::Chinese;
        QTest::newRow("Chinese, Taiwan, with script") << QStringList{"zh-Hant-TW", "zh-TW"} << core::UiLanguage::Chinese;
        QTest::newRow("Chinese, underscore form") << QStringList{"zh_CN"} << core::UiLanguage::Chinese;
        QTest::newRow("C locale") << QStringList{"C"} << core::UiLanguage::Chinese;
        QTest::newRow("POSIX locale") << QStringList{"POSIX"} << core::UiLanguage::Chinese;
        QTest::newRow("nothing set") << QStringList{} << core::UiLanguage::Chinese;
        QTest::newRow("English") << QStringList{"en-US", "en"} << core::UiLanguage::English;
        QTest::newRow("German") << QStringList{"de-DE"} << core::UiLanguage::English;
        QTest::newRow("English preferred over Chinese") << QStringList{"en-GB", "zh-CN"} << core::UiLanguage::English;
        QTest::newRow("Chinese preferred over English") << QStringList{"zh-CN", "en-US"} << core::UiLanguage::Chinese;
        QTest::newRow("a language merely beginning with zh") << QStringList{"zha-CN"} << core::UiLanguage::English;
    }
    void followsTheSystem()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(core::UiLanguage, expected);
        QCOMPARE(core::LanguageForLocale(uiLanguages), expected);
    }

    void parsesTheOption_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<core::UiLanguage>>("expected");
        QTest::newRow("zh") << "zh" << std::optional(core::UiLanguage::Chinese);
        QTest::newRow("en") << "en" << std::optional(core::UiLanguage::English);
        for (const char* bad : {"", "EN", "english", "zh-CN", "fr", " en"})
            QTest::newRow(bad) << QString::fromLatin1(bad) << std::optional<core::UiLanguage>();
    }
    void parsesTheOption()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<core::UiLanguage>, expected);
        QCOMPARE(core::ParseLanguage(text), expected);
    }

    // Chinese is the source and needs no translator; English is built into the programs.
    void translatorsComeFromTheResources()
    {
        QVERIFY(!core::LoadTranslator(core::UiLanguage::Chinese));
        const auto english = core::LoadTranslator(core::UiLanguage::English);
        QVERIFY(english);
        QVERIFY(!english->isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
