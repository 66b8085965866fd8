// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text that comes from the device (recording names, slot names, the version text) shown on a
// line of the terminal: a control character would move the cursor, change colours or break
// the line, so each one is written as an escape instead.
//
//   "\n" "\r" "\t"      as \n \r \t
//   other C0, DEL, C1   as \xNN (two lower-case hex digits: \x1b, \x7f, \x85)
//   a backslash         as \\ (so that an escape on the terminal is always one)
//
// JSON and CSV keep such characters through their own escaping and quoting.

#include <QString>

namespace qal {

QString shownText(const QString& text);

}  // namespace qal
