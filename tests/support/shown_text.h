// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A control's text as the eye reads it: without the "&" that marks its mnemonic letter ("&&"
// is one "&" shown).

#include <QString>

namespace qal::test {

inline QString shownText(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

}  // namespace qal::test
