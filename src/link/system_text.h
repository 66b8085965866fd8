// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's fixed texts kept in the pure cores (std::string_view, English; a few are the
// device's own German texts) in the language chosen: the English ones are listed once in
// system_text.cpp for the translation, the German ones stay as they are in every language.
// A text not in the list comes back unchanged.

#include <QString>

#include <string_view>

namespace qal {

QString systemText(std::string_view text);
// True when `text` is one of the listed texts (for the test that every core text is).
bool isTranslatedSystemText(std::string_view text);

}  // namespace qal
