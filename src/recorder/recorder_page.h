// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Recorder page: the recording list, the copy into a file, the target folder choosers
// (drive or root, folder tree, the folder's files) and the recording view.
//
// What the page shows of a running recorder job (`RecorderPageView`):
// A copy reports its progress for every data block and the compression rate with every
// request. The page shows them at the wire's pace, not at the job's: the progress bar, the
// recording view's growing waveform and the rate caption change at most about 30 times a
// second and only when they changed. What is still waiting is shown at once when the job
// ends, before the page shows how it ended.

#include "app/screen_pace.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTreeView;

namespace qal {

class DeviceLink;
class Dialogs;
class Operation;
class PageHost;
class RecorderOperations;
class RecordingView;
struct WorkStore;

class RecorderPageView final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlushInterval_ms = ScreenPace::kFrame_ms;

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
    bool show();

    QProgressBar* m_progress;
    QLabel* m_caption;
    std::function<void()> m_showCopy;
    ScreenPace m_pace;
    QPointer<Operation> m_running;
    bool m_copying = false;
    std::optional<int> m_pendingProgress;
    std::optional<QString> m_pendingCaption;
};

// The view of the Recorder page `page` (`TS_Recorder`); null before the page is built.
RecorderPageView* recorderPageView(const QWidget* page);

class RecorderPage final : public QWidget {
    Q_OBJECT
public:
    RecorderPage(PageHost& host, WorkStore& work, QWidget* parent = nullptr);

    QPushButton* B_List = nullptr;
    QTableWidget* SG_Files = nullptr;
    QPushButton* B_Files = nullptr;
    QProgressBar* PB_Files = nullptr;
    QCheckBox* CB_Deco = nullptr;
    QCheckBox* CB_Flac = nullptr;  // a decompressed copy written as FLAC (File<row>.FLAC)
    QLabel* L_Deco = nullptr;
    QPushButton* B_OpenRec = nullptr;       // "Open recording…": a .WAV, .FLAC or .HEX into the view
    RecordingView* RV_Recording = nullptr;  // the copied or opened recording: waveform, playback
    QComboBox* DCB_Rec = nullptr;           // the drive (or file-system root)
    QTreeView* DLB_RFile = nullptr;         // the folders of that drive
    QLineEdit* E_Target = nullptr;          // the chosen folder's whole path, read only
    QListView* FLB_Files = nullptr;         // the files of the chosen folder
    void B_ListClick();
    void B_FilesClick();
    void B_OpenRecClick();
    // The folder the copies go to (the current directory of `DLB_RFile`), and choosing it.
    QString recorderFolder() const { return m_recorderFolder; }
    void setRecorderFolder(const QString& path);
    // Refreshes `FLB_Files` from the file system.
    void refreshRecorderFiles();
    // The recording list and copy jobs with the recorder state (`RecordingFormat`,
    // `RecordingLength`, `UnitsReceived`, `BytesWritten`).
    RecorderOperations* recorder() const { return m_recorder; }
    // The audio output that playback uses (a product name; empty: the platform's default).
    std::function<QString()> audioOutput;

private:
    void restoreSettings();
    void bindSettings();

    PageHost& m_host;
    DeviceLink& m_link;
    Dialogs& m_dialogs;
    WorkStore& m_work;
    RecorderOperations* m_recorder = nullptr;  // owned as a child object
    QString m_recorderFolder;
    QString m_lastRawCopy;  // the .HEX file the last copy wrote (its format is known)
    QString m_recorderJob;  // "recording list" or "recording copy", set by the button
};

}  // namespace qal
