// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the memory slot page shows of a running slot job (memory/memory_page.cpp builds the
// page and runs the jobs).
//
// A slot job reports its byte count for every slot and, when a slot goes wrong, a message.
// The page shows them at the wire's pace, not at the job's: the byte count (`L_SBytes`)
// changes at most about 30 times a second and only when its text changed, and a message box
// opens from the event loop, never from inside the reply that brought it. Whatever is still
// waiting is shown at once when the job ends, before the page shows how it ended.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class QLabel;
class QWidget;

namespace qal {

class Operation;

class MemoryPageView final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlushInterval_ms = 33;

    // `bytes` is `L_SBytes`; `showNotice` opens a message box. A child of `page`.
    MemoryPageView(QLabel* bytes, std::function<void(const QString&)> showNotice, QWidget* page);

    // The job the page runs (null when none runs); `cancel()` on it ends it at its next await.
    Operation* running() const { return m_running; }
    bool busy() const { return m_running != nullptr; }

    // The page runs `job` from now on until `end()`.
    void begin(Operation& job);
    // The job has ended: what waits is shown now.
    void end();

    // The job's byte count text, shown with the next update.
    void postBytes(const QString& text);
    // A message of the job, shown with the next update.
    void postNotice(const QString& text);
    // Shows a byte count at once (a job's start), dropping one that waits.
    void showBytes(const QString& text);

signals:
    // A job of the page has ended and the page has shown how (for tests and the status bar).
    void jobEnded();

private:
    void schedule();
    void flush();
    void showPendingBytes();

    QLabel* m_bytes;
    std::function<void(const QString&)> m_showNotice;
    QTimer m_flush;
    QElapsedTimer m_shown;  // since the byte count was last shown
    QPointer<Operation> m_running;
    std::optional<QString> m_pendingBytes;
    QStringList m_pendingNotices;
};

// The view of the memory slot page `page` (`TS_Speicher`); null before the page is built.
MemoryPageView* memoryPageView(const QWidget* page);

}  // namespace qal
