#pragma once
// Asking the device which of its two firmware images runs.
//
// The mode query is the single byte 85 ("U", command::kModeQuery); the device answers with
// one status item: 90 while the factory image runs, 85 while the Pocket software runs.
// Anything else (0, a code the link does not know, no answer within the time-out, no
// connection) leaves the mode unrecognised.

#include "link/operation.h"

namespace qal {

class DeviceLink;

enum class DeviceMode { Unrecognised, FactoryImage, PocketSoftware };

// The exchange behind "Synchronize" (`B_SyncClick` without its controls).
class ModeSyncOperation final : public Operation {
    Q_OBJECT
public:
    explicit ModeSyncOperation(DeviceLink& link, QObject* parent = nullptr) : Operation(link, parent) {}
    // Sends the mode query and waits for its answer. Without a connection nothing is sent.
    // The outcome: ok when a mode was recognised; the end state is `OperationState` after
    // the exchange; the text is the mode's text, or the link's `ResultText` after a time-out
    // or a lost connection.
    OperationOutcome run();
    // The mode of the last run.
    DeviceMode mode() const { return m_mode; }

private:
    DeviceMode m_mode = DeviceMode::Unrecognised;
};

// The start-up version query: starts the time-out, sets `OperationActive` and sends the
// one-byte command 18; the reply's code-18 item fills the version text. Neither waits
// after the exchange nor stops the time-out.
void sendVersionQuery(DeviceLink& link);

QString modeText(DeviceMode mode);

}  // namespace qal
