// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The language the program speaks: English (the source texts) or German (the translation
// built from translations/qal-pocket_de.ts and embedded as :/i18n/qal-pocket_de.qm, with Qt's
// own qtbase_de.qm for its dialogs and buttons).
//
// It follows the system as gettext programs do: LC_ALL, else LC_MESSAGES, else LANG names the
// locale; when that is C or POSIX the program speaks English, otherwise the first language of
// LANGUAGE (a colon-separated list), else the locale's own, that the program has. Only the
// names are read, so a locale that is not generated on the machine still chooses.
// The window may override it (View > Language, saved in the settings as "view/language").
// The device's own German texts are German in both languages.

#include <QString>
#include <QStringList>

namespace qal {

enum class LanguageChoice { System, English, German };

// The languages the system asks for, most wanted first ("de-DE", "en"…); {"C"} for C or POSIX.
QStringList systemLanguages();
// "de" when the first of `languages` that the program has is German, otherwise "en".
QString chooseLanguage(const QStringList& languages);
// Installs the program's translator and Qt's for `language` ("de"; "en" installs none).
// Needs the application object; returns false when the program's translation is missing.
bool installTranslations(const QString& language);
// The command line's and pocket-sim's start: the system's language.
void useSystemLanguage();

// The window's choice in the settings ("system", "en", "de"); System when none is saved.
LanguageChoice savedLanguageChoice();
void saveLanguageChoice(LanguageChoice choice);
// The window's start: the saved choice, else the system's language.
void useWindowLanguage();

}  // namespace qal
