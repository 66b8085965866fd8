// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/language_menu.h"

#include "app/dialogs.h"
#include "app/language.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>

namespace qal {

namespace {

// Builds the Language submenu and saves what the user picks there. The saved choice decides which
// entry starts out ticked; picking a different one stores it and shows a notice, and no translator
// is touched. The entries keep a reference to the dialogs, which must therefore outlive the menu.
struct LanguageMenu {
    Q_DECLARE_TR_FUNCTIONS(LanguageMenu)
};

}  // namespace

void addLanguageMenu(QMenu& view, Dialogs& dialogs) {
    QMenu* menu = view.addMenu(LanguageMenu::tr("&Language"));
    menu->setObjectName(QStringLiteral("M_Language"));
    // An action group is exclusive by default, so ticking one entry unticks the others.
    auto* group = new QActionGroup(menu);
    const LanguageChoice saved = savedLanguageChoice();
    struct Entry {
        LanguageChoice choice;
        QString text;
        const char* name;
    };
    // Each language by its own name, in either language.
    const Entry entries[] = {
        {LanguageChoice::System, LanguageMenu::tr("&System"), "MI_LanguageSystem"},
        {LanguageChoice::English, QStringLiteral("&English"), "MI_LanguageEnglish"},
        {LanguageChoice::German, QStringLiteral("&Deutsch"), "MI_LanguageGerman"},
    };
    for (const Entry& entry : entries) {
        QAction* action = menu->addAction(entry.text);
        action->setObjectName(QLatin1String(entry.name));
        action->setCheckable(true);
        action->setChecked(entry.choice == saved);
        group->addAction(action);
        const LanguageChoice choice = entry.choice;
        QObject::connect(action, &QAction::triggered, menu, [choice, &dialogs] {
            // Compares with the setting as it is now, not as it was when the menu was built: going
            // from System to German and back to System saves both times.
            if (choice == savedLanguageChoice()) return;
            saveLanguageChoice(choice);
            dialogs.information(LanguageMenu::tr("The language changes when qal-pocket starts again."));
        });
    }
}

}  // namespace qal
