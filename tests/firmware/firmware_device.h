// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a scripted device answers in the firmware tests: status frames, given by a responder
// of the scripted socket that answers each message by its number (0 for the first since the
// test last cleared `sends`).

#include "firmware/qt_print.h"
#include "support/scripted_socket.h"

#include <QByteArray>

namespace qal::test {

// A status reply frame.
inline QByteArray status(std::uint32_t code) { return frame(word(code)); }

// The answer of a device that goes along with an update: the header (the first message) 90
// and, in a read of its own, 0; every block 0.
inline ScriptedSocket::Answer updateAnswer(int number) {
    return number == 0 ? answerNow({status(90), status(0)}) : answerNow({status(0)});
}

}  // namespace qal::test
