#pragma once
// The language of the window's interface. Chinese is the source language of every text and the
// default; English comes from a translation built into the programs.

#include <QStringList>
#include <memory>
#include <optional>

class QTranslator;

namespace core {

enum class UiLanguage { Chinese, English };

// The language for the system's preferred interface languages (QLocale::uiLanguages(), most
// preferred first): Chinese for a Chinese one and for the C/POSIX locale, English for any other.
UiLanguage LanguageForLocale(const QStringList& uiLanguages);

// The language named by "zh" or "en", as --lang takes it; nothing for any other text.
std::optional<UiLanguage> ParseLanguage(const QString& text);

// The translator into the language, loaded from the programs' resources: nothing for Chinese,
// which needs none, or when the translation is missing.
std::unique_ptr<QTranslator> LoadTranslator(UiLanguage language);

// The translator of the command-line programs: their messages in English, while the bus monitor's
// words and the fault words keep the Chinese their output has always had, as scripts expect.
std::unique_ptr<QTranslator> LoadCompanionTranslator();

} // namespace core
