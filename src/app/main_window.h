// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: top bar, the pages of `PC_main`, the menu `MM_QAL38`. It holds every
// control under the device utility's own names (member names and objectName) and binds
// them to the device jobs; it does no device work of its own.

#include "app/dialogs.h"
#include "link/device_address.h"
#include "link/device_link.h"
#include "link/operation.h"

#include <QByteArray>
#include <QTemporaryFile>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QTimer;
class QCheckBox;
class QComboBox;
class QScrollArea;
class QScrollBar;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QListView;
class QTreeView;
class QWidget;
class QSettings;

namespace qal {

class DeviceEndpoint;
class DeviceLink;
class Operation;
class RecorderOperations;
class RecordingView;
class ShapeWidget;
class TDLG_Info;

class TFMain final : public QMainWindow {
    Q_OBJECT
public:
    // Visible page indexes (hidden tabs are not counted).
    static constexpr int kPageDownload = 0;
    static constexpr int kPageDisplay = 1;
    static constexpr int kPageRecorder = 2;

    TFMain(DeviceLink& link, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TFMain() override;

    // Start-up: probe and open, fill the picture, synchronise the mode, ask for the version.
    // Returns at once: start-up runs on the event loop (see startUpDone()).
    void FormCreate();
    bool startUpDone() const;
    // Whether a device job runs (a button that starts one is refused meanwhile).
    bool jobRunning() const { return m_jobRunning; }
    // The longest a job's progress waits to reach the widgets (about 30 updates a second).
    static constexpr int kScreenPace_ms = 33;

    // The index of the shown page among the visible tabs; -1 for a hidden page.
    int visiblePageIndex() const;
    void showVisiblePage(int index);
    // The Recorder page is shown: replies carry 16-bit codes (the recorder routing).
    bool isRecorderPageShown() const;

    // Where the link connects. Without one the window keeps the address it was last given
    // and reports no system reasons.
    void setDeviceEndpoint(DeviceEndpoint* endpoint);
    DeviceEndpoint& deviceEndpoint() const { return *m_endpoint; }
    // Interface > Device Address: the new address is used at once (close, probe, open, mode
    // and version query as at start-up) and remembered.
    void MI_AddressClick();
    void useDeviceAddress(const DeviceAddress& address);
    // View > Service Pages: the memory-slot page and the receiver page, off at start.
    void setServicePagesShown(bool shown);
    bool servicePagesShown() const;
    void setPageShown(QWidget* page, bool shown);
    void stepPage(int step);  // to the next (1) or previous (-1) shown page, round
    void fitIntoScreen();

    // The status bar's job slot: what the running job is doing (empty when none runs).
    void setJobText(const QString& text);
    // The name of the job talking to the device ("firmware update", "display scan"...);
    // empty when none runs. A close while it runs asks first, naming it.
    QString runningJob() const { return m_runningJob; }
    // A message from the link: connection failures get the address tried and the system's
    // reason as detail text.
    void informFromLink(LinkNotice notice, const QString& text, const QString& linkDetail = {});

    // ---- handlers ----------------------------------------------------------------------
    void MI_OeffnenClick();
    void MI_SpeichernClick();
    void MI_BeendenClick();
    void MI_WLANClick();
    void MI_InfoClick();
    void PC_mainChange();
    void B_SyncClick();
    void RB_PocketClick();
    void RB_LANClick();

    // ---- controls ------------------------------------------------------------------------
    QMenuBar* MM_QAL38 = nullptr;
    QMenu* M_Datei = nullptr;
    QAction* MI_Oeffnen = nullptr;
    QAction* MI_Speichern = nullptr;
    QAction* N1 = nullptr;
    QAction* MI_Beenden = nullptr;
    QMenu* M_Interface = nullptr;
    QAction* MI_WLAN = nullptr;
    QAction* MI_Address = nullptr;
    QMenu* M_Ansicht = nullptr;
    QAction* MI_ServicePages = nullptr;
    QMenu* M_Hilfe = nullptr;
    QAction* MI_Info = nullptr;

    // Status bar: device address, connection state, running image, version text, job.
    QLabel* L_StatusAddress = nullptr;
    QLabel* L_StatusConnection = nullptr;
    QLabel* L_StatusImage = nullptr;
    QLabel* L_StatusVersion = nullptr;
    QLabel* L_StatusJob = nullptr;

    QFrame* Bevel1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* CB_WLAN = nullptr;
    QLineEdit* EWLANDevice = nullptr;

    QTabWidget* PC_main = nullptr;
    QWidget* TS_Download = nullptr;
    QWidget* TS_Dispcpy = nullptr;
    QWidget* TS_QAL71 = nullptr;
    QWidget* TS_Speicher = nullptr;
    QWidget* TS_Recorder = nullptr;

    // Update Pocket page
    QLabel* Label2 = nullptr;
    QListWidget* LB_Applikation = nullptr;
    QPushButton* B_Sync = nullptr;
    QGroupBox* GB_Download = nullptr;
    QLabel* L_Send = nullptr;
    QLabel* L_Bytes = nullptr;
    QPushButton* B_Start = nullptr;
    QRadioButton* RB_Pocket = nullptr;
    QRadioButton* RB_LAN = nullptr;
    QProgressBar* PB_Sent = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QCheckBox* CB_Boot = nullptr;
    QCheckBox* CB_Konfiguration = nullptr;
    // Start: the file and version checks, then the transfer (firmware/download_page.cpp).
    void B_StartClick();

    // ---- Display Copy page (display/display_page.cpp) -------------------------------------
    QWidget* I_Scan = nullptr;  // shows the top left W + 10 x H + 10 of the picture
    QLabel* L_Spaltet = nullptr;
    QLabel* L_Spalte = nullptr;
    QPushButton* B_Dispcpy = nullptr;
    QPushButton* B_Abort = nullptr;
    QPushButton* B_Clip = nullptr;
    QProgressBar* PB_Scan = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QSpinBox* SE_X = nullptr;
    QSpinBox* SE_Y = nullptr;
    QSpinBox* SE_B = nullptr;  // the width W
    QSpinBox* SE_H = nullptr;  // the height H
    QRadioButton* RB_GVGA = nullptr;
    QRadioButton* RB_GWVGA = nullptr;
    QRadioButton* RB_DVGA = nullptr;
    QRadioButton* RB_DWVGA = nullptr;
    QScrollArea* SC_Scan = nullptr;  // shows `I_Scan` whole, scrolled when the page is smaller
    QFrame* S_Rahmen = nullptr;      // shows the frame colour; a click (or Space) chooses it
    void SE_XChange();
    void SE_YChange();
    void SE_BChange();
    void SE_HChange();
    void RB_GVGAClick();
    void RB_GWVGAClick();
    void RB_DVGAClick();
    void RB_DWVGAClick();
    void S_RahmenMouseUp();
    void B_ClipClick();
    void B_DispcpyClick();
    void B_AbortClick();
    // "Live": scans the area again and again while it is down, each column drawn as it comes;
    // frames per second and the age of the last complete frame in the status bar. Released,
    // by Cancel, by leaving the page or by a failing scan (whose text is shown) it stops.
    QPushButton* B_Live = nullptr;
    void B_LiveToggled(bool on);
    bool liveRunning() const { return m_liveRunning; }
    int liveFrames() const { return m_liveFrames; }
    // The last complete frame: what the clipboard and Save take while Live runs, and what
    // the picture shows again when Live ends (the half-drawn frame is dropped).
    const QImage& lastCompleteFrame() const { return m_lastFrame; }

    // ---- hidden receiver page "QAL38E" (receiver/receiver_page.cpp) ------------------------
    QLabel* I_Display = nullptr;
    QLabel* L_Sample = nullptr;
    QLabel* L_Rate = nullptr;
    ShapeWidget* S_Wheel = nullptr;
    ShapeWidget* S_Grip = nullptr;
    QLineEdit* E_Ebene = nullptr;
    QPushButton* B_Minus = nullptr;
    QPushButton* B_PLus = nullptr;
    QPushButton* B_Capture = nullptr;
    QPushButton* B_End = nullptr;
    QScrollBar* SB_Display = nullptr;
    QCheckBox* CB_Mess = nullptr;
    QPushButton* B_Audio = nullptr;
    QComboBox* CB_Audio = nullptr;
    QCheckBox* CB_AOK = nullptr;
    QWidget* P_Shapes = nullptr;  // the wheel and its grip, placed by pixels inside it
    qint32 DisplayPosition = 0;
    // The platform's audio output devices, by product name in the platform's order
    // (Qt Multimedia unless a test puts a list of its own here).
    std::function<QStringList()> audioOutputNames;
    void E_EbeneChange();
    void SB_DisplayChange(int position);
    void B_MinusClick();
    void B_PLusClick();
    void B_AudioClick();

    // ---- hidden memory slot page (memory/memory_page.cpp) ----------------------------------
    // The grid view, its cells and the slot jobs are the page's own types (memory/slot_grid.h,
    // memory/slot_operations.h), declared here by name only.
    class SlotGrid* SG_Speicher = nullptr;
    class SlotGridModel* SG_SpeicherCells = nullptr;
    QLabel* Label11 = nullptr;
    QListWidget* LB_Speicher = nullptr;
    QLabel* Label10 = nullptr;
    QPushButton* B_Laden = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* L_SBytes = nullptr;
    QPushButton* B_Speichern = nullptr;
    QPushButton* B_Loeschen = nullptr;
    qint32 LastSelectedColumn = 0;
    qint32 LastSelectedRow = 0;
    void B_LadenClick();
    void B_SpeichernClick();
    void B_LoeschenClick();
    void SG_SpeicherSelectCell(int column, int row);
    void SG_SpeicherExit();
    void CommitSlotEdit();
    // Renders a 256-byte record into row `n` (1..63) of the grid.
    void ShowMemorySlot(const QByteArray& record, int n);
    // "Compare with file…": marks the cells whose fields differ from a chosen memory file
    // ("N slots differ" beside the buttons); the next read or open clears the marks.
    QPushButton* B_Compare = nullptr;
    QLabel* L_Compare = nullptr;
    void B_CompareClick();
    void clearComparison();
    std::shared_ptr<class SlotTransfer> m_slotTransfer;  // read, write, clear; the slot reply hook

    // ---- Recorder page (recorder/recorder_page.cpp) ----------------------------------------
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
    QString recorderFolder() const;
    void setRecorderFolder(const QString& path);
    // Refreshes `FLB_Files` from the file system.
    void refreshRecorderFiles();
    // The recording list and copy jobs with the recorder state (`RecordingFormat`,
    // `RecordingLength`, `UnitsReceived`, `BytesWritten`).
    RecorderOperations* recorder() const { return m_recorder; }
    RecorderOperations* m_recorder = nullptr;  // owned as a child object
    QString m_recorderFolder;
    QString m_lastRawCopy;  // the .HEX file the last copy wrote (its format is known)

    TDLG_Info* DLG_Info = nullptr;

    // ---- state ---------------------------------------------------------------------------
    // The memory image or the recording being copied; File > Save on the Recorder page saves
    // whatever it holds as a memory file. A recording copy empties it and keeps the recording in
    // `WorkRecording`, a temporary file, which stands for the stream while the stream is empty
    // (a memory file opened or slots read later take the stream's place again).
    QByteArray WorkStream;
    std::shared_ptr<QTemporaryFile> WorkRecording;
    FileDialogSettings OD_App;
    FileDialogSettings SD_Datei;
    QColor CD_Rahmen = Qt::black;  // the frame colour
    QString FirmwarePath;
    QImage& picture() { return m_picture; }
    QColor downloadGroupColour() const { return m_downloadColour; }

protected:
    void closeEvent(QCloseEvent* event) override;
    QSize sizeHint() const override;

    // One device job at a time. The window goes on while a job awaits the device, so a
    // button of another page could otherwise start a second job beside the first; a job's
    // coroutine holds a JobScope for its whole run and ends at once when it does not get one.
    // The control that had the keyboard focus when the job started (the button pressed) gets
    // it back when the job ends, unless the user put it somewhere else meanwhile: a button
    // disabled for the job hands the focus on to the next control, where Space would start
    // what nobody asked for.
    class JobScope {
    public:
        explicit JobScope(TFMain& window);
        ~JobScope();
        JobScope(const JobScope&) = delete;
        JobScope& operator=(const JobScope&) = delete;
        explicit operator bool() const { return m_owner; }

    private:
        TFMain& m_window;
        bool m_owner;
        QPointer<QWidget> m_starter;   // had the focus at the start
        QPointer<QWidget> m_handedTo;  // took it when the starter was disabled
        QMetaObject::Connection m_watch;
    };
    bool m_jobRunning = false;

    // Binds a job to the status bar's job slot and to the close question: while it is busy it
    // is the running job, named by `name` (asked when it starts). With `captions`, the job's
    // captions follow its name in the status bar, at the screen's pace.
    void bindJob(Operation& job, std::function<QString()> name, bool captions = true);
    // A job's closing box; none once the window is closing (no box without a window).
    void showJobResult(const QString& text);
    // The same for an outcome: none after a connection that went away (the link has shown
    // it) or a cancel.
    void showJobResult(const OperationOutcome& outcome);
    bool m_closing = false;
    bool m_closed = false;     // the close has drained the connection: the window goes
    QString m_pendingJobText;  // the status bar's job text, shown at the screen's pace
    QTimer* m_jobTextPace = nullptr;
    bool m_connectionLost = false;  // the device closed or reset the connection
    QString m_runningJob;
    QString m_recorderJob;  // "recording list" or "recording copy", set by the button

private:
    // The folder each file dialog starts in, remembered per use.
    enum class FileUse { Firmware, MemoryOpen, Bitmap, MemorySave };
    std::optional<QString> chooseFile(FileUse use, const FileDialogSettings& settings, bool save);
    void restoreSettings();
    void bindSettings();
    void restoreShownPage();
    void rememberFrameColour();
    void rememberRecorderFolder();
    void setFrameShapeColour(const QColor& colour);
    void updateStatus();
    void buildStatusBar();
    void buildMenu();
    void buildTopBar(QWidget* client);
    void buildPages(QWidget* client);
    void buildDownloadPage();
    void setDownloadGroup(bool enabled);
    // Each page file builds its page and answers its File menu branch.
    void buildDisplayPage();
    void fillPictureFrame();  // FormCreate: the picture filled with the frame colour
    void saveBitmapFile();    // File > Save on the Display Copy page
    void buildReceiverPage();
    void buildMemoryPage();
    void openMemoryFile();  // File > Open on the Recorder page
    void saveMemoryFile();  // File > Save on the Recorder page
    void buildRecorderPage();

    // The jobs of the Update Pocket page and of the window, each a coroutine on the event loop.
    QCoro::Task<> startUp();
    QCoro::Task<> syncJob();
    QCoro::Task<> syncMode();
    QCoro::Task<> firmwareJob();
    QCoro::Task<> searchDevice();
    QCoro::Task<> reconnect(DeviceAddress address);
    // The memory page's write (Speichern) or clear (Alles Löschen, after its question).
    QCoro::Task<> sendSlots(bool clear);
    QCoro::Task<> m_startUp;

    DeviceLink& m_link;
    Dialogs& m_dialogs;
    std::unique_ptr<DeviceEndpoint> m_ownEndpoint;  // used when none is given
    DeviceEndpoint* m_endpoint = nullptr;
    QImage m_picture;
    QImage m_lastFrame;  // Live: the last complete frame
    bool m_liveRunning = false;
    bool m_liveStop = false;  // Live released or cancelled: ends after the scan under way
    int m_liveFrames = 0;
    void runLive();
    QColor m_downloadColour;
};

// The utility's look: a light slate-and-aqua style sheet. False (with the reason) when it
// cannot be loaded.
bool applyStyle(QString* error);

}  // namespace qal
