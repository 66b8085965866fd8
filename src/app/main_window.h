#pragma once
// The main window: top bar, the pages of `PC_main`, the menu `MM_QAL38`. It holds every
// control under the device utility's own names (member names and objectName) and binds
// them to the device jobs; it does no device work of its own.

#include "app/dialogs.h"

#include <QByteArray>
#include <QImage>
#include <QMainWindow>

class QAction;
class QCheckBox;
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
class QTabWidget;
class QWidget;

namespace qal {

class DeviceLink;
class TDLG_Info;

class TFMain final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 1007;
    static constexpr int kClientHeight = 586;
    // Visible page indexes (hidden tabs are not counted).
    static constexpr int kPageDownload = 0;
    static constexpr int kPageDisplay = 1;
    static constexpr int kPageRecorder = 2;

    TFMain(DeviceLink& link, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TFMain() override;

    // Start-up: probe and open, fill the picture, synchronise the mode, ask for the version.
    void FormCreate();

    // The index of the shown page among the visible tabs; -1 for a hidden page.
    int visiblePageIndex() const;
    void showVisiblePage(int index);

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
    QMenu* M_Hilfe = nullptr;
    QAction* MI_Info = nullptr;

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

    // ---- Display Copy page (display/display_page.cpp) -------------------------------------
    // (its controls and handlers)

    // ---- hidden receiver page "QAL38E" (receiver/receiver_page.cpp) ------------------------
    // (its controls and handlers)

    // ---- hidden memory slot page (memory/memory_page.cpp) ----------------------------------
    // (its controls and handlers)

    // ---- Recorder page (recorder/recorder_page.cpp) ----------------------------------------
    // (its controls and handlers)

    TDLG_Info* DLG_Info = nullptr;

    // ---- state ---------------------------------------------------------------------------
    // The memory image or the recording being copied; File > Save on the Recorder page saves
    // whatever it holds as a memory file.
    QByteArray WorkStream;
    FileDialogSettings OD_App;
    FileDialogSettings SD_Datei;
    QColor CD_Rahmen = Qt::black;  // the frame colour
    QString FirmwarePath;
    QImage& picture() { return m_picture; }
    QColor downloadGroupColour() const { return m_downloadColour; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void buildTopBar(QWidget* client);
    void buildPages(QWidget* client);
    void buildDownloadPage();
    void setDownloadGroup(bool enabled);
    // Each page file builds its page and answers its File menu branch.
    void buildDisplayPage();
    void fillPictureFrame();   // FormCreate: the picture filled with the frame colour
    void saveBitmapFile();     // File > Save on the Display Copy page
    void buildReceiverPage();
    void buildMemoryPage();
    void openMemoryFile();     // File > Open on the Recorder page
    void saveMemoryFile();     // File > Save on the Recorder page
    void buildRecorderPage();

    DeviceLink& m_link;
    Dialogs& m_dialogs;
    QImage m_picture;
    QColor m_downloadColour;
};

// The utility's look: a light slate-and-aqua style sheet. False (with the reason) when it
// cannot be loaded.
bool applyStyle(QString* error);

}  // namespace qal
