// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the window lends its pages, and all they know of it: the device link, the dialog
// seam, the rule of one device job at a time, the status bar's job slot, the window's two
// file dialogs and the page switch. A page never reaches into the window or into another
// page: it asks its host.

#include "app/dialogs.h"
#include "app/screen_pace.h"
#include "link/operation.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QTabWidget;
class QWidget;

namespace qal {

class DeviceLink;

// The folder each file dialog starts in is remembered per use.
enum class FileUse { Firmware, MemoryOpen, Bitmap, MemorySave };

class PageHost final : public QObject {
    Q_OBJECT
public:
    // The longest a job's progress waits to reach the widgets (about 30 updates a second).
    static constexpr int kScreenPace_ms = ScreenPace::kFrame_ms;

    PageHost(DeviceLink& link, Dialogs& dialogs, QObject* parent = nullptr);

    DeviceLink& link() const { return m_link; }
    Dialogs& dialogs() const { return m_dialogs; }

    // ---- the pages ----------------------------------------------------------------------
    void setPages(QTabWidget* pages);
    // Whether `page` is the one shown.
    bool isShown(const QWidget* page) const;
    // While a page's job runs, no other page can be chosen (`locked`); afterwards every shown
    // page can again (a hidden page stays out of reach).
    void keepPage(const QWidget* page, bool locked);
    // No page can be chosen at all (the tab bar is disabled) while `locked`.
    void lockPages(bool locked);

    // ---- jobs ---------------------------------------------------------------------------
    // Whether a device job runs (a button that starts one is refused meanwhile).
    bool jobRunning() const { return m_jobRunning; }
    // The name of the job talking to the device ("firmware update", "display scan"...);
    // empty when none runs. A close while it runs asks first, naming it.
    QString runningJob() const { return m_runningJob; }
    void setRunningJob(const QString& name) { m_runningJob = name; }
    // Binds a job to the status bar's job slot and to the close question: while it is busy it
    // is the running job, named by `name` (asked when it starts). With `captions`, the job's
    // captions follow its name in the status bar, at the screen's pace.
    void bindJob(Operation& job, std::function<QString()> name, bool captions = true);
    // The status bar's job slot: what the running job is doing (empty when none runs).
    void setJobText(const QString& text);
    // The same from a job's updates, at the screen's pace (a text waiting is dropped when the
    // job ends) and only when it changed.
    void postJobText(const QString& text);
    // The same from a view's own paced showing: set now when it changed; true when it did.
    bool showJobText(const QString& text);
    // The pace of the job texts posted (tests give it their own clock).
    ScreenPace& jobTextPace() const { return *m_jobTextPace; }
    // A job's closing box; none once the window is closing (no box without a window).
    void showJobResult(const QString& text);
    // The same for an outcome: none after a connection that went away (the link has shown
    // it) or a cancel.
    void showJobResult(const OperationOutcome& outcome);
    // The window is closing: jobs end, and nothing more is shown.
    bool closing() const { return m_closing; }
    void setClosing() { m_closing = true; }

    // ---- the window's two file dialogs ----------------------------------------------------
    // `OD_App` opens (firmware and memory files), `SD_Datei` saves (bitmaps and memory
    // files); each page sets the filter it needs before it asks.
    FileDialogSettings OD_App;
    FileDialogSettings SD_Datei;
    std::optional<QString> chooseFile(FileUse use, const FileDialogSettings& settings, bool save);

signals:
    void jobTextChanged(const QString& text);
    // A bound job ended (the window shows a connection that came back).
    void jobFinished(const OperationOutcome& outcome);

private:
    friend class JobScope;
    DeviceLink& m_link;
    Dialogs& m_dialogs;
    QPointer<QTabWidget> m_pages;
    bool m_jobRunning = false;
    bool m_closing = false;
    QString m_runningJob;
    QString m_jobText;         // the status bar's job text shown
    QString m_pendingJobText;  // the newest one of the running job, shown at the screen's pace
    ScreenPace* m_jobTextPace = nullptr;
};

// One device job at a time. The window goes on while a job awaits the device, so a button of
// another page could otherwise start a second job beside the first; a job's coroutine holds
// a JobScope for its whole run and ends at once when it does not get one.
// The control that had the keyboard focus when the job started (the button pressed) gets it
// back when the job ends, unless the user put it somewhere else meanwhile: a button disabled
// for the job hands the focus on to the next control, where Space would start what nobody
// asked for.
class JobScope {
public:
    explicit JobScope(PageHost& host);
    ~JobScope();
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;
    explicit operator bool() const { return m_owner; }

private:
    PageHost& m_host;
    bool m_owner;
    QPointer<QWidget> m_window;    // the window the job's controls are in
    QPointer<QWidget> m_starter;   // had the focus at the start
    QPointer<QWidget> m_handedTo;  // took it when the starter was disabled
    QMetaObject::Connection m_watch;
};

}  // namespace qal
