// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the top bar, the pages of `PC_main`, the menu `MM_QAL38` and the status
// bar. Each page is a class of its own in its subsystem's folder, owning its controls, its
// settings and its jobs; the window composes them, lends them what they share (the
// `PageHost`: link, dialogs, the one-job rule, the status bar's job slot, the file dialogs)
// and owns the work stream that the memory and Recorder pages share (memory/work_stream.h).
// It does no device work of its own beyond start-up and the connection menu.

#include "app/dialogs.h"
#include "app/page_host.h"
#include "link/device_address.h"
#include "link/device_link.h"
#include "memory/work_stream.h"

#include <QMainWindow>

#include <qcoro/qcorotask.h>

#include <memory>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QTabWidget;
class QWidget;

namespace qal {

class DeviceEndpoint;
class DisplayPage;
class DownloadPage;
class MemoryPage;
class ReceiverPage;
class RecorderPage;
class TDLG_Info;

class TFMain final : public QMainWindow {
    Q_OBJECT
public:
    // Visible page indexes (hidden tabs are not counted).
    static constexpr int kPageDownload = 0;
    static constexpr int kPageDisplay = 1;
    static constexpr int kPageRecorder = 2;
    static constexpr int kScreenPace_ms = PageHost::kScreenPace_ms;

    TFMain(DeviceLink& link, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TFMain() override;

    // Start-up: probe and open, fill the picture, synchronise the mode, ask for the version.
    // Returns at once: start-up runs on the event loop (see startUpDone()).
    void FormCreate();
    bool startUpDone() const;
    // What the pages share, and the work stream.
    PageHost& host() { return m_host; }
    WorkStore& work() { return m_work; }
    // Whether a device job runs (a button that starts one is refused meanwhile).
    bool jobRunning() const { return m_host.jobRunning(); }
    // The name of the job talking to the device; empty when none runs.
    QString runningJob() const { return m_host.runningJob(); }
    // The status bar's job slot: what the running job is doing (empty when none runs).
    void setJobText(const QString& text);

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

    // The pages, each the class of its subsystem (firmware, display, receiver, memory,
    // recorder), in the order of their tabs.
    QTabWidget* PC_main = nullptr;
    DownloadPage* TS_Download = nullptr;
    DisplayPage* TS_Dispcpy = nullptr;
    ReceiverPage* TS_QAL71 = nullptr;
    MemoryPage* TS_Speicher = nullptr;
    RecorderPage* TS_Recorder = nullptr;

    TDLG_Info* DLG_Info = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    QSize sizeHint() const override;

private:
    void restoreSettings();
    void restoreShownPage();
    void updateStatus();
    void buildStatusBar();
    void buildMenu();
    void buildTopBar(QWidget* client);
    void buildPages(QWidget* client);

    QCoro::Task<> startUp();
    QCoro::Task<> searchDevice();
    QCoro::Task<> reconnect(DeviceAddress address);
    QCoro::Task<> m_startUp;

    DeviceLink& m_link;
    Dialogs& m_dialogs;
    PageHost m_host;
    WorkStore m_work;
    std::unique_ptr<DeviceEndpoint> m_ownEndpoint;  // used when none is given
    DeviceEndpoint* m_endpoint = nullptr;
    bool m_closed = false;          // the close has drained the connection: the window goes
    bool m_connectionLost = false;  // the device closed or reset the connection
};

// The utility's look: a light slate-and-aqua style sheet. False (with the reason) when it
// cannot be loaded.
bool applyStyle(QString* error);

}  // namespace qal
