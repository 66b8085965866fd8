// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How an exchange with the device, or a whole job, ended: a value that the front ends switch
// on. The texts the user reads are made from it at the edge (the window, the command line);
// no code compares message texts.

#include <QString>

namespace qal {

enum class EndKind {
    Done,            // the exchange was answered / the job did all it set out to do
    Refused,         // the device answered, but not as the job needs (its code comes with it)
    Timeout,         // no answer within the time-out
    NotConnected,    // no connection (the device was not reached): nothing was sent
    ConnectionLost,  // the device closed or reset the connection while the job ran
    LinkError,       // a call on the connection failed (the link has closed it)
    Cancelled,       // the user or the front end ended it
    FileError,       // a file could not be read or written
    NotSent,         // the request cannot carry what was asked: nothing was sent
};

// A short English name for logs and JSON ("done", "refused", "timeout", ...).
const char* endKindName(EndKind kind);

// The ends after which the connection is gone: the link has shown why, so a front end does
// not show a second message for them.
inline bool connectionGone(EndKind kind) { return kind == EndKind::ConnectionLost || kind == EndKind::LinkError; }

}  // namespace qal
