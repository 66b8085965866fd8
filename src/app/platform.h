// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The few calls that differ between POSIX systems and Windows, in one place.

namespace qal {

enum class StandardStream { Input, Output, Error };

// Whether the standard stream is a terminal (a console on Windows).
bool isTerminal(StandardStream stream);

}  // namespace qal
