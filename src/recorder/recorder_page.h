// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the Recorder page shows of a running recorder job (recorder/recorder_page.cpp builds
// the page and runs the jobs).
//
// A copy reports its progress for every data block and the compression rate with every
// request. The page shows them at the wire's pace, not at the job's: the progress bar, the
// recording view's growing waveform and the rate caption change at most about 30 times a
// second and only when they changed. What is still waiting is shown at once when the job
// ends, before the page shows how it ended.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QWidget;

namespace qal {

class Operation;

class RecorderPageView final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlushInterval_ms = 33;

    // `progress` is `PB_Files`, `caption` is `L_Deco`; `showCopy` shows the copy so far in
    // the recording view. A child of `page`.
    RecorderPageView(QProgressBar* progress, QLabel* caption, std::function<void()> showCopy, QWidget* page);

    // The job the page runs (null when none runs); `cancel()` on it ends it at its next await.
    Operation* running() const { return m_running; }
    bool busy() const { return m_running != nullptr; }
    // The running job is a copy (its progress goes to the recording view as well).
    bool copying() const { return m_running && m_copying; }

    // The page runs `job` from now on until `end()`; `copy`: it is a copy.
    void begin(Operation& job, bool copy);
    // The job has ended: what waits is shown now.
    void end();

    // The job's progress (percent) and caption, shown with the next update.
    void postProgress(int percent);
    void postCaption(const QString& text);
    // Shows what waits now.
    void flush();

signals:
    // A job of the page has ended and the page has shown how (for tests).
    void jobEnded();

private:
    void schedule();

    QProgressBar* m_progress;
    QLabel* m_caption;
    std::function<void()> m_showCopy;
    QTimer m_flush;
    QElapsedTimer m_shown;  // since the last update
    QPointer<Operation> m_running;
    bool m_copying = false;
    std::optional<int> m_pendingProgress;
    std::optional<QString> m_pendingCaption;
};

// The view of the Recorder page `page` (`TS_Recorder`); null before the page is built.
RecorderPageView* recorderPageView(const QWidget* page);

}  // namespace qal
