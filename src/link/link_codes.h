// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The values of `OperationState` and the command bytes that more than one job or front end
// uses, named once.
//
// `OperationState` while a job runs:
//   kWaiting         -1    set before a request goes out: waiting for the reply
//   kDone             0    status 0: done, or ready for the next step
//   kRefused          4    a block or data the device did not take
//   kTimeout          5    no reply within the time-out
//   kNoData           6    no (further) data, or a reply that does not fit the job
//   kBusy            85    status 85: the Pocket software runs / busy, another reply follows
//   kClearing        90    status 90: the factory image runs / the device clears its memory
//   kConnectionLost  -2    the device closed or reset the connection while the job ran
// A display scan also waits on its column length and ends with the device's status code.

#include <cstdint>

namespace qal {

namespace state {
inline constexpr int kWaiting = -1;
inline constexpr int kDone = 0;
inline constexpr int kRefused = 4;
inline constexpr int kTimeout = 5;
inline constexpr int kNoData = 6;
inline constexpr int kBusy = 85;
inline constexpr int kClearing = 90;
inline constexpr int kConnectionLost = -2;
// A job's end state (never `OperationState`): no connection, nothing sent, or the connection
// went away during the job; its message is out.
inline constexpr int kNoConnection = -3;
// A job's end state: the request cannot carry what was asked (nothing was sent).
inline constexpr int kNotSent = -4;
// A job's end state: the device's data arrived but the file could not be written.
inline constexpr int kFileError = -5;
// Readable names of the two status answers to the mode query.
inline constexpr int kPocketSoftware = kBusy;
inline constexpr int kFactoryImage = kClearing;
}  // namespace state

namespace command {
inline constexpr std::uint8_t kModeQuery = 85;     // "U": which image runs
inline constexpr std::uint8_t kVersionQuery = 18;  // the version text
inline constexpr std::uint8_t kKeepAlive = 85;     // sent on an idle connection
}  // namespace command

}  // namespace qal
