// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/operation.h"

#include "link/device_link.h"

namespace qal {

// Keeps the start and end bookkeeping that jobs built on Operation share, and gives each kind of
// end a fixed name. A job becomes busy through setBusy and leaves through finish, while cancel and
// the destructor touch the link only if the job is busy.
const char* endKindName(EndKind kind) {
    switch (kind) {
    case EndKind::Done: return "done";
    case EndKind::Refused: return "refused";
    case EndKind::Timeout: return "timeout";
    case EndKind::NotConnected: return "not-connected";
    case EndKind::ConnectionLost: return "connection-lost";
    case EndKind::LinkError: return "link-error";
    case EndKind::Cancelled: return "cancelled";
    case EndKind::FileError: return "file-error";
    case EndKind::NotSent: return "not-sent";
    }
    return "unknown";
}

Operation::Operation(DeviceLink& link, QObject* parent) : QObject(parent), m_link(link) {}

Operation::~Operation() {
    // A job that still waits on the link is left there: its exchange is dropped unanswered.
    if (m_busy) m_link.abandonExchange();
}

void Operation::cancel() {
    if (!m_busy) return;
    // Set before the link is told, so code that runs inside cancelExchange already sees the job as
    // cancelled.
    m_cancelled = true;
    m_link.cancelExchange();
}

QCoro::Task<ExchangeResult> Operation::exchange(std::span<const std::uint8_t> request, ExchangeRule rule) {
    if (m_cancelled) {
        const int state = m_link.OperationState();
        co_return ExchangeResult{EndKind::Cancelled, state, state, {}};
    }
    co_return co_await m_link.exchange(request, rule);
}

void Operation::setBusy(bool busy) {
    // Stands before the early return, so a repeated setBusy(true) clears an old cancel too. Going
    // idle leaves the flag readable.
    if (busy) m_cancelled = false;
    if (m_busy == busy) return;
    m_busy = busy;
    emit busyChanged(busy);
}

OperationOutcome Operation::finish(OperationOutcome outcome) {
    // A default-made outcome has ok false and kind Done, so it ends as Refused.
    if (outcome.kind == EndKind::Done && !outcome.ok) outcome.kind = EndKind::Refused;
    m_decoders.reset();
    setBusy(false);
    // Stored after busyChanged(false) went out: a slot called directly by that signal still reads
    // the previous outcome.
    m_outcome = outcome;
    emit finished(m_outcome);
    return m_outcome;
}

}  // namespace qal
