// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame log of the device link: every frame sent and every whole frame cut from the
// reply stream, through the logging category "qal.link" (debug level; off unless enabled,
// e.g. QT_LOGGING_RULES="qal.link.debug=true" or the command line's --trace).
//
// One line per frame: seconds since the first line (to the microsecond), direction, length
// and the bytes in hex:
//   qal.link: 0.000000 sent 1 bytes: 55
//   qal.link: 0.000412 received 8 bytes: 08 00 00 00 55 00 00 00

#include <QLoggingCategory>

#include <cstdint>

Q_DECLARE_LOGGING_CATEGORY(qalLinkLog)

namespace qal {

enum class FrameDirection { Sent, Received };

void logFrameNow(FrameDirection direction, const std::uint8_t* bytes, qint64 count);

// Costs one test of a flag while the category is off.
inline void logFrame(FrameDirection direction, const std::uint8_t* bytes, qint64 count) {
    if (qalLinkLog().isDebugEnabled()) logFrameNow(direction, bytes, count);
}

}  // namespace qal
