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

    // Dates and numbers as the window's words are: China's for Chinese, whatever the system says;
    // English keeps an English system's own country.
    void localeFollowsTheLanguage_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Chinese on a C locale") << true << "C" << "zh_CN";
        QTest::newRow("Chinese on a British system") << true << "en_GB" << "zh_CN";
        QTest::newRow("English on a British system") << false << "en_GB" << "en_GB";
        QTest::newRow("English on a German system") << false << "de_DE" << "en_US";
        QTest::newRow("English on a C locale") << false << "C" << "en_US";
    }
    void localeFollowsTheLanguage()
    {
        QFETCH(bool, chinese);
        QFETCH(QString, system);
        QFETCH(QString, expected);
        const QLocale locale = core::LocaleFor(chinese ? core::UiLanguage::Chinese : core::UiLanguage::English, QLocale(system));
        QCOMPARE(locale.name(), expected);
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
