#pragma once
// The one contract of every device job (mode sync, firmware transfer, display scan,
// recording list and copy, slot read/write/clear): the window pages and the command line
// bind to these signals and to the outcome, and to nothing else of a job.
//
//   busyChanged(true)                 the job is about to send its first request
//   progressChanged(value, maximum)   a progress bar's position (minimum 0)
//   captionChanged(text)              the text shown beside the progress (a caption, a count)
//   notice(text)                      a message for the user while the job goes on
//   busyChanged(false)                the job has ended (before finished)
//   finished(outcome)                 ok, the end state (`OperationState` or a job's own
//                                     value, named in link_codes.h) and the text to show

#include "link/link_codes.h"

#include <QMetaType>
#include <QObject>
#include <QString>

namespace qal {

class DeviceLink;

struct OperationOutcome {
    bool ok = false;
    int endState = state::kDone;
    QString text;
};

// The text a job ends with when the device closed or reset the connection while it ran. The
// link shows it with why at that moment, so a front end does not show it a second time.
inline constexpr char kConnectionLostText[] = "QAL doesn't respond to WLAN!";
inline bool shownByLink(const QString& endText) { return endText == QLatin1String(kConnectionLostText); }

class Operation : public QObject {
    Q_OBJECT
public:
    explicit Operation(DeviceLink& link, QObject* parent = nullptr);
    ~Operation() override;

    bool busy() const { return m_busy; }
    // The outcome of the last job this object ran.
    const OperationOutcome& outcome() const { return m_outcome; }

signals:
    void progressChanged(int value, int maximum);
    void captionChanged(const QString& text);
    void notice(const QString& text);
    void busyChanged(bool busy);
    void finished(const qal::OperationOutcome& outcome);

protected:
    DeviceLink& link() const { return m_link; }
    void setBusy(bool busy);
    void reportProgress(int value, int maximum) { emit progressChanged(value, maximum); }
    void reportCaption(const QString& text) { emit captionChanged(text); }
    void reportNotice(const QString& text) { emit notice(text); }
    // Ends a job: busy cleared (when it was set), the outcome kept, finished emitted.
    OperationOutcome finish(OperationOutcome outcome);

private:
    DeviceLink& m_link;
    bool m_busy = false;
    OperationOutcome m_outcome;
};

}  // namespace qal

Q_DECLARE_METATYPE(qal::OperationOutcome)
