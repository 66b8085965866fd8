// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

namespace qal {

namespace {

// Chooses between English and German and installs the translators for the choice. For the system's
// language, systemLanguages() turns the environment into an ordered list, chooseLanguage() reduces
// that to "en" or "de", and installTranslations() loads it. The window asks the saved setting
// first and follows the system when that names neither language. Reading and saving share this
// key.
const QString kLanguageKey = QStringLiteral("view/language");

// Cuts off encoding and modifier first: "C.UTF-8" counts as C, while "de_DE.UTF-8" does not.
bool isPlainLocale(const QString& name) {
    const QString base = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    return base == QLatin1String("C") || base == QLatin1String("POSIX");
}

}  // namespace

QStringList systemLanguages() {
    QString messages;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        messages = qEnvironmentVariable(variable);
        // A variable that is set but empty counts as not set.
        if (!messages.isEmpty()) break;
    }
    // Checked before LANGUAGE is read, so LC_ALL=C gives English even with LANGUAGE=de.
    if (messages.isEmpty() || isPlainLocale(messages)) return {QStringLiteral("C")};
    QStringList languages;
    for (const QString& name : qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        languages << name;
    // The locale's own language comes last: LANGUAGE=fr:de with LANG=en_US.UTF-8 gives fr, de,
    // en_US, from which chooseLanguage() skips fr and takes German.
    languages << messages.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    return languages;
}

QString chooseLanguage(const QStringList& languages) {
    for (const QString& name : languages) {
        if (isPlainLocale(name)) return QStringLiteral("en");
        // Only the language counts, not the country: de_AT is German too.
        switch (QLocale(name).language()) {
        case QLocale::English: return QStringLiteral("en");
        case QLocale::German: return QStringLiteral("de");
        default: break;  // one the program does not have: the next
        }
    }
    return QStringLiteral("en");
}

bool installTranslations(const QString& language) {
    if (language == QLatin1String("en")) return true;
    // Installed once for the life of the process.
    static QTranslator program;
    static QTranslator qt;
    // Fails before anything is installed, so the texts stay wholly English.
    if (!program.load(QStringLiteral(":/i18n/qal-pocket_%1.qm").arg(language))) return false;
    QCoreApplication::installTranslator(&program);
    // Qt's own translation is optional: without it, only the texts of Qt's own dialogs and buttons
    // stay untranslated.
    if (qt.load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt);
    return true;
}

void useSystemLanguage() { installTranslations(chooseLanguage(systemLanguages())); }

LanguageChoice savedLanguageChoice() {
    const QString saved = QSettings().value(kLanguageKey).toString();
    if (saved == QLatin1String("en")) return LanguageChoice::English;
    if (saved == QLatin1String("de")) return LanguageChoice::German;
    return LanguageChoice::System;
}

void saveLanguageChoice(LanguageChoice choice) {
    QSettings settings;
    switch (choice) {
    // System is stored as no value at all, which savedLanguageChoice() reads back as System.
    case LanguageChoice::System: settings.remove(kLanguageKey); break;
    case LanguageChoice::English: settings.setValue(kLanguageKey, QStringLiteral("en")); break;
    case LanguageChoice::German: settings.setValue(kLanguageKey, QStringLiteral("de")); break;
    }
}

void useWindowLanguage() {
    switch (savedLanguageChoice()) {
    case LanguageChoice::System: useSystemLanguage(); break;
    // The source texts are English, so installing nothing is enough, even on a German system.
    case LanguageChoice::English: break;
    case LanguageChoice::German: installTranslations(QStringLiteral("de")); break;
    }
}

}  // namespace qal
