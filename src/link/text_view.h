// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's fixed texts are kept as std::string_view in the pure cores (UTF-8; most are
// plain ASCII). This is the one way from such a text to a QString.

#include <QString>

#include <string_view>

namespace qal {

inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace qal
