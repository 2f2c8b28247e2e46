#include "core/Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>

namespace core {

namespace {

class CompanionTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        for (const char* kept : {"monitor", "measure", "TrafficTable"})
            if (std::strcmp(context, kept) == 0)
                return {};
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }
};

const QString EnglishTranslation = QStringLiteral(":/i18n/qxtool_en.qm");
// Qt's catalogues the window's texts come from: its widgets' and the serial port's.
const QStringList QtCatalogues{QStringLiteral("qtbase"), QStringLiteral("qtserialport")};

} // namespace

UiLanguage LanguageForLocale(const QStringList& uiLanguages)
{
    const QString preferred = uiLanguages.value(0);
    // Qt names the C/POSIX locale "C"; a system that names no language at all counts the same.
    if (preferred.isEmpty() || preferred == QLatin1String("C") || preferred == QLatin1String("POSIX"))
        return UiLanguage::Chinese;
    const QString language = preferred.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    return language.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0 ? UiLanguage::Chinese : UiLanguage::English;
}

std::optional<UiLanguage> ParseLanguage(const QString& text)
{
    if (text == QLatin1String("zh"))
        return UiLanguage::Chinese;
    if (text == QLatin1String("en"))
        return UiLanguage::English;
    return std::nullopt;
}

std::unique_ptr<QTranslator> LoadTranslator(UiLanguage language)
{
    if (language == UiLanguage::Chinese)
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(EnglishTranslation))
        return nullptr;
    return translator;
}

std::vector<std::unique_ptr<QTranslator>> LoadQtTranslators(UiLanguage language, const QStringList& folders)
{
    std::vector<std::unique_ptr<QTranslator>> translators;
    if (language == UiLanguage::English)
        return translators;
    for (const QString& catalogue : QtCatalogues)
        for (const QString& folder : folders) {
            auto translator = std::make_unique<QTranslator>();
            if (translator->load(catalogue + QStringLiteral("_zh_CN"), folder)) {
                translators.push_back(std::move(translator));
                break;
            }
        }
    return translators;
}

QStringList QtTranslationFolders()
{
    const QString beside = QCoreApplication::applicationDirPath();
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath), beside, QDir(beside).filePath(QStringLiteral("translations")),
            QStringLiteral(":/i18n")};
}

QLocale LocaleFor(UiLanguage language, const QLocale& system)
{
    if (language == UiLanguage::Chinese)
        return QLocale(QLocale::Chinese, QLocale::China);
    return system.language() == QLocale::English ? system : QLocale(QLocale::English, QLocale::UnitedStates);
}

std::unique_ptr<QTranslator> LoadCompanionTranslator()
{
    auto translator = std::make_unique<CompanionTranslator>();
    if (!translator->load(EnglishTranslation))
        return nullptr;
    return translator;
}

} // namespace core
