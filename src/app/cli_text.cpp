// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli_text.h"

#include <algorithm>

namespace qal {

// Returns text without control characters or backslashes as it came, and otherwise rebuilds it
// character by character with an escape for each of those.
QString shownText(const QString& text) {
    const auto isControl = [](char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == u'\\'; };
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return isControl(c.unicode()); })) return text;
    QString shown;
    shown.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!isControl(u)) {
            shown += c;
            continue;
        }
        switch (u) {
        case u'\n': shown += QStringLiteral("\\n"); break;
        case u'\r': shown += QStringLiteral("\\r"); break;
        case u'\t': shown += QStringLiteral("\\t"); break;
        case u'\\': shown += QStringLiteral("\\\\"); break;
        // Two digits wide, base 16, filled with 0: 0x1B gives \x1b and 0x01 gives \x01. No code
        // that gets here is above 0x9F, so two digits are enough.
        default: shown += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0')); break;
        }
    }
    return shown;
}

}  // namespace qal
