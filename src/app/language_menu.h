// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// View > Language: System, English, Deutsch. The choice is saved at once and applies from the
// next start (the pages build their texts once, when they are made).

class QMenu;

namespace qal {

class Dialogs;

void addLanguageMenu(QMenu& view, Dialogs& dialogs);

}  // namespace qal
