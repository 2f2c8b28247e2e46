#pragma once
// The language of the window's interface. Chinese is the source language of every text and the
// default; English comes from a translation built into the programs.

#include <QLocale>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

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

// Qt's own texts in the language (the buttons of message boxes, the file dialog, the serial port's
// errors): none for English, Qt's source language. Each catalogue is taken from the first of
// `folders` that holds it.
std::vector<std::unique_ptr<QTranslator>> LoadQtTranslators(UiLanguage language, const QStringList& folders);
// Where Qt's translations are looked for: Qt's own folder as the system installs it, then beside the
// program (as a copied installation carries them), then the copy built into the window.
QStringList QtTranslationFolders();

// The locale of a window in the language, for its dates and numbers: China's for Chinese; for
// English the system's own when it is an English one, else the United States'.
QLocale LocaleFor(UiLanguage language, const QLocale& system);

// The translator of the command-line programs: their messages in English, while the bus monitor's
// words and the fault words keep the Chinese their output has always had, as scripts expect.
std::unique_ptr<QTranslator> LoadCompanionTranslator();

} // namespace core
