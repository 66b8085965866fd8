// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one contract of every device job (mode sync, firmware transfer, display scan,
// recording list and copy, slot read/write/clear): the window pages and the command line
// bind to these signals and to the outcome, and to nothing else of a job.
//
// A job is a coroutine (`QCoro::Task<OperationOutcome>`) that awaits the link's exchange
// (link/device_link.h); it never waits inside itself, so the window, its dialogs and the
// command line's event loop run on while it waits for the device.
//
//   busyChanged(true)                 the job is about to send its first request
//   progressChanged(value, maximum)   a progress bar's position (minimum 0)
//   captionChanged(text)              the text shown beside the progress (a caption, a count)
//   notice(text)                      a message for the user while the job goes on
//   busyChanged(false)                the job has ended (before finished)
//   finished(outcome)                 how it ended (`EndKind`), the device's code or the
//                                     job's end state (link_codes.h) and the text to show
//
// `cancel()` ends the job at its next await: the exchange that runs ends at once as
// `EndKind::Cancelled` (a cancel between two exchanges ends the next one before it is sent),
// and the link is ready for the next job.

#include "link/device_link.h"
#include "link/end_kind.h"
#include "link/link_codes.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <span>

namespace qal {

struct OperationOutcome {
    bool ok = false;
    int endState = state::kDone;  // `OperationState` at the end, or a job's own end state
    QString text;                 // the system's text for this end
    EndKind kind = EndKind::Done;
    QString reason;  // why, in the system's words, when the connection or a file failed
};

class Operation : public QObject {
    Q_OBJECT
public:
    explicit Operation(DeviceLink& link, QObject* parent = nullptr);
    ~Operation() override;

    bool busy() const { return m_busy; }
    // The outcome of the last job this object ran.
    const OperationOutcome& outcome() const { return m_outcome; }
    // Ends the running job at its next await (see above). Nothing happens when none runs.
    void cancel();
    bool cancelled() const { return m_cancelled; }

signals:
    void progressChanged(int value, int maximum);
    void captionChanged(const QString& text);
    void notice(const QString& text);
    void busyChanged(bool busy);
    void finished(const qal::OperationOutcome& outcome);

protected:
    DeviceLink& link() const { return m_link; }
    // The job's way down: the link's exchange (device_link.h), except that a job cancelled
    // between two exchanges sends nothing more: the next one ends at once as Cancelled.
    QCoro::Task<ExchangeResult> exchange(std::span<const std::uint8_t> request, ExchangeRule rule = {});
    // Marks the job busy (busyChanged(true)) and clears an earlier cancel.
    void setBusy(bool busy);
    void reportProgress(int value, int maximum) { emit progressChanged(value, maximum); }
    void reportCaption(const QString& text) { emit captionChanged(text); }
    void reportNotice(const QString& text) { emit notice(text); }
    // Ends a job: busy cleared (when it was set), its decoders detached, the outcome kept,
    // finished emitted.
    OperationOutcome finish(OperationOutcome outcome);
    // Attaches the job's decoders to the link until the job ends (or this object goes).
    void attachDecoders(ReplyDecoders decoders) { m_decoders = m_link.attach(std::move(decoders)); }

private:
    DecoderHandle m_decoders;
    DeviceLink& m_link;
    bool m_busy = false;
    bool m_cancelled = false;
    OperationOutcome m_outcome;
};

}  // namespace qal

Q_DECLARE_METATYPE(qal::OperationOutcome)
