// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asking the device which of its two firmware images runs.
//
// The mode query is the single byte 85 ("U", command::kModeQuery); the device answers with
// one status item: 90 while the factory image runs, 85 while the Pocket software runs.
// Anything else (0, a code the link does not know, no answer within the time-out, no
// connection) leaves the mode unrecognised.

#include "link/operation.h"

#include <qcoro/qcorotask.h>

namespace qal {

class DeviceLink;
struct ExchangeResult;

enum class DeviceMode { Unrecognised, FactoryImage, PocketSoftware };

// The exchange behind "Synchronize" (`B_SyncClick` without its controls).
class ModeSyncOperation final : public Operation {
    Q_OBJECT
public:
    explicit ModeSyncOperation(DeviceLink& link, QObject* parent = nullptr) : Operation(link, parent) {}
    // Sends the mode query and awaits its answer. Without a connection nothing is sent.
    // The outcome: ok when a mode was recognised; the end state is `OperationState` after
    // the exchange; the text is the mode's text, or the link's `ResultText` after a time-out
    // or a lost connection.
    QCoro::Task<OperationOutcome> run();
    // The mode of the last run.
    DeviceMode mode() const { return m_mode; }

private:
    DeviceMode m_mode = DeviceMode::Unrecognised;
};

// The start-up version query: sends the one-byte command 18 and reads the replies of one
// pass; the reply's code-18 item fills the version text. The state is left as it was.
QCoro::Task<ExchangeResult> sendVersionQuery(DeviceLink& link);

QString modeText(DeviceMode mode);

}  // namespace qal
