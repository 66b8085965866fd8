#include "app/main_window.h"

#include "app/app_icon.h"
#include "app/info_dialog.h"
#include "app/widget_place.h"
#include "firmware/mode_sync.h"
#include "link/device_link.h"
#include "link/event_wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QTabWidget>

// The style sheet is compiled into this static library; its resources need an explicit start.
static void initResources() {
    Q_INIT_RESOURCE(resources);
}

namespace qal {

TFMain::TFMain(DeviceLink& link, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_link(link), m_dialogs(dialogs), m_picture(810, 490, QImage::Format_RGB32) {
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(QStringLiteral("USB / WLAN Interface to QAL Pocket"));
    setWindowIcon(appIcon());
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);  // height -11: 8 points at 96 dpi
    setFont(font);
    m_picture.fill(Qt::black);

    OD_App = {QStringLiteral("*.QSW"), QStringLiteral("Pocket Software *.QSW|*.QSW|LAN Driver *.BIN|*.BIN")};
    SD_Datei = {QStringLiteral("*.BMP"), QStringLiteral("Bitmap *.BMP|*.BMP|Speicherplatz-Datei *.Mem|*.Mem")};

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    buildMenu();
    buildTopBar(client);
    buildPages(client);

    DLG_Info = new TDLG_Info(this);
    DLG_Info->hide();

    // The window mirrors the link's connection state.
    connect(&m_link, &DeviceLink::connectionChanged, CB_WLAN, &QCheckBox::setChecked);
    connect(&m_link, &DeviceLink::versionTextChanged, EWLANDevice, &QLineEdit::setText);
    CB_WLAN->setChecked(m_link.CB_WLAN());
    EWLANDevice->setText(m_link.EWLANDevice());
    m_link.setRecorderRouting([this] { return visiblePageIndex() == kPageRecorder; });

    adjustSize();
    setFixedSize(sizeHint());
}

TFMain::~TFMain() {
    // The link may outlive the window: it must not call back into the pages.
    m_link.setRecorderRouting({});
    m_link.hooks() = ReplyHooks{};
}

void TFMain::buildMenu() {
    MM_QAL38 = menuBar();
    MM_QAL38->setObjectName(QStringLiteral("MM_QAL38"));
    M_Datei = MM_QAL38->addMenu(QStringLiteral("&File"));
    M_Datei->setObjectName(QStringLiteral("M_Datei"));
    MI_Oeffnen = M_Datei->addAction(QStringLiteral("&Open"), this, &TFMain::MI_OeffnenClick);
    MI_Oeffnen->setObjectName(QStringLiteral("MI_Oeffnen"));
    MI_Oeffnen->setShortcut(QKeySequence::Open);
    MI_Speichern = M_Datei->addAction(QStringLiteral("&Save"), this, &TFMain::MI_SpeichernClick);
    MI_Speichern->setObjectName(QStringLiteral("MI_Speichern"));
    MI_Speichern->setShortcut(QKeySequence::Save);
    N1 = M_Datei->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    MI_Beenden = M_Datei->addAction(QStringLiteral("&Close"), this, &TFMain::MI_BeendenClick);
    MI_Beenden->setObjectName(QStringLiteral("MI_Beenden"));
    MI_Beenden->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    M_Interface = MM_QAL38->addMenu(QStringLiteral("&Interface"));
    M_Interface->setObjectName(QStringLiteral("M_Interface"));
    MI_WLAN = M_Interface->addAction(QStringLiteral("Find &WLAN Connection"), this, &TFMain::MI_WLANClick);
    MI_WLAN->setObjectName(QStringLiteral("MI_WLAN"));

    M_Hilfe = MM_QAL38->addMenu(QStringLiteral("&Help"));
    M_Hilfe->setObjectName(QStringLiteral("M_Hilfe"));
    MI_Info = M_Hilfe->addAction(QStringLiteral("&Info"), this, &TFMain::MI_InfoClick);
    MI_Info->setObjectName(QStringLiteral("MI_Info"));
    MI_Info->setShortcut(QKeySequence(Qt::Key_F1));
}

void TFMain::buildTopBar(QWidget* client) {
    Bevel1 = place<QFrame>(client, "Bevel1", 0, 0, 1018, 1);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    GroupBox2 = place<QGroupBox>(client, "GroupBox2", 256, 5, 169, 26);
    GroupBox2->setEnabled(false);
    CB_WLAN = place<QCheckBox>(GroupBox2, "CB_WLAN", 9, 4, 152, 17, QStringLiteral("WLAN Access to Device:"));
    CB_WLAN->setChecked(false);

    EWLANDevice = place<QLineEdit>(client, "EWLANDevice", 432, 7, 185, 21);
    EWLANDevice->setEnabled(false);
    EWLANDevice->setReadOnly(true);
}

void TFMain::buildPages(QWidget* client) {
    PC_main = place<QTabWidget>(client, "PC_main", 11, 40, 985, 536);
    struct Page {
        QWidget** page;
        const char* name;
        const char* caption;
        bool visible;
    };
    const Page pages[] = {
        {&TS_Download, "TS_Download", "Update Pocket", true}, {&TS_Dispcpy, "TS_Dispcpy", "Display Copy", true},
        {&TS_QAL71, "TS_QAL71", "QAL38E", false},           {&TS_Speicher, "TS_Speicher", "Speicherplätze", false},
        {&TS_Recorder, "TS_Recorder", "Recorder", true},
    };
    for (const auto& p : pages) {
        *p.page = new QWidget;
        (*p.page)->setObjectName(QString::fromLatin1(p.name));
        const int index = PC_main->addTab(*p.page, QString::fromUtf8(p.caption));
        PC_main->setTabVisible(index, p.visible);
    }
    PC_main->setCurrentWidget(TS_Download);
    connect(PC_main, &QTabWidget::currentChanged, this, &TFMain::PC_mainChange);
    buildDownloadPage();
    buildDisplayPage();
    buildReceiverPage();
    buildMemoryPage();
    buildRecorderPage();
}

int TFMain::visiblePageIndex() const {
    const int current = PC_main->currentIndex();
    if (current < 0 || !PC_main->isTabVisible(current)) return -1;
    int visible = 0;
    for (int i = 0; i < current; ++i)
        if (PC_main->isTabVisible(i)) ++visible;
    return visible;
}

void TFMain::showVisiblePage(int index) {
    int visible = 0;
    for (int i = 0; i < PC_main->count(); ++i) {
        if (!PC_main->isTabVisible(i)) continue;
        if (visible++ == index) {
            PC_main->setCurrentIndex(i);
            return;
        }
    }
}

void TFMain::PC_mainChange() {
    // Nothing changes here: whoever depends on the shown page asks when it runs.
}

void TFMain::FormCreate() {
    m_link.OpenConnection();
    fillPictureFrame();
    if (!m_link.CB_WLAN()) return;
    pumpOnce();
    B_SyncClick();
    if (CB_Boot->isChecked() || CB_Konfiguration->isChecked()) sendVersionQuery(m_link);
}

void TFMain::MI_OeffnenClick() {
    switch (visiblePageIndex()) {
    case kPageDownload: {
        const auto path = m_dialogs.openFile(OD_App);
        if (!path) return;
        LB_Applikation->clear();
        LB_Applikation->addItem(QFileInfo(*path).fileName());
        FirmwarePath = *path;
        return;
    }
    case kPageRecorder:
        openMemoryFile();
        return;
    default:
        return;  // the Display Copy page opens nothing
    }
}

void TFMain::MI_SpeichernClick() {
    switch (visiblePageIndex()) {
    case kPageDisplay:
        saveBitmapFile();
        return;
    case kPageRecorder:
        saveMemoryFile();
        return;
    default:
        return;  // the Update Pocket page saves nothing
    }
}

void TFMain::MI_BeendenClick() {
    if (m_dialogs.askYesNo(QStringLiteral("Close application?"))) close();
}

void TFMain::MI_WLANClick() {
    m_link.MI_WLANClick();
}

void TFMain::MI_InfoClick() {
    m_dialogs.showModal(*DLG_Info);
}

void TFMain::closeEvent(QCloseEvent* event) {
    if (visiblePageIndex() == kPageRecorder) showVisiblePage(kPageDownload);
    // A job still waiting for the device ends now instead of running on behind a closed window.
    m_link.setScanActive(false);
    m_link.endOperation();
    m_link.stopProgressTick();
    m_link.DrainAndClose();
    event->accept();
}

bool applyStyle(QString* error) {
    initResources();
    QFile file(QStringLiteral(":/style/aqua-light-slate.qss"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error) *error = file.errorString();
        return false;
    }
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

}  // namespace qal
