// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include "app/app_icon.h"
#include "app/device_endpoint.h"
#include "app/info_dialog.h"
#include "app/language_menu.h"
#include "app/widget_place.h"
#include "display/display_page.h"
#include "firmware/download_page.h"
#include "firmware/mode_sync.h"
#include "link/device_link.h"
#include "link/operation.h"
#include "memory/memory_page.h"
#include "receiver/receiver_page.h"
#include "recorder/recorder_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

// The style sheet is compiled into this static library; its resources need an explicit start.
static void initResources() { Q_INIT_RESOURCE(resources); }

namespace qal {

namespace {

// A scroll area that asks for the room its page needs (a plain one asks for at most a few
// dozen lines), so the window opens as large as the pages want where the screen allows, and
// can be made smaller than that.
class WholeScrollArea final : public QScrollArea {
public:
    explicit WholeScrollArea(QWidget* parent) : QScrollArea(parent) {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
    }
    QSize sizeHint() const override {
        return widget() ? widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) : QScrollArea::sizeHint();
    }
};

}  // namespace

namespace {

QString settingKey(const char* key) { return QString::fromLatin1(key); }

}  // namespace

TFMain::TFMain(DeviceLink& link, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_link(link), m_dialogs(dialogs), m_host(link, dialogs) {
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(TFMain::tr("USB / WLAN Interface to QAL Pocket"));
    setWindowIcon(appIcon());
    m_ownEndpoint = std::make_unique<StoredEndpoint>(defaultDeviceAddress());
    m_endpoint = m_ownEndpoint.get();

    // The pages scroll as a whole when the screen is smaller than what they need (a large
    // font or scale on a small screen): every control and the status bar stay reachable.
    auto* scroller = new WholeScrollArea(this);
    scroller->setObjectName(QStringLiteral("ClientScroller"));
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("ClientArea"));
    scroller->setWidget(client);
    setCentralWidget(scroller);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    buildMenu();
    buildTopBar(client);
    buildPages(client);
    buildStatusBar();

    DLG_Info = new TDLG_Info(this);
    DLG_Info->hide();

    // The window mirrors the link's connection state.
    connect(&m_link, &DeviceLink::connectionChanged, CB_WLAN, &QCheckBox::setChecked);
    connect(&m_link, &DeviceLink::versionTextChanged, EWLANDevice, &QLineEdit::setText);
    connect(&m_link, &DeviceLink::connectionChanged, this, [this](bool connected) {
        if (connected) m_connectionLost = false;
        updateStatus();
    });
    // The device closed or reset the connection: shown at once, not at the next action.
    connect(&m_link, &DeviceLink::connectionLost, this, [this] {
        m_connectionLost = true;
        CB_WLAN->setChecked(false);
        EWLANDevice->clear();
        updateStatus();
    });
    connect(&m_link, &DeviceLink::versionTextChanged, this, &TFMain::updateStatus);
    connect(TS_Download, &DownloadPage::imageChanged, this, &TFMain::updateStatus);
    // The status bar's job slot.
    connect(&m_host, &PageHost::jobTextChanged, this, &TFMain::setJobText);
    // A job that got through after a lost connection (the link opened it again) shows the
    // connection as it is.
    connect(&m_host, &PageHost::jobFinished, this, [this](const OperationOutcome& outcome) {
        if (!outcome.ok || !m_connectionLost || !m_link.CB_WLAN()) return;
        m_connectionLost = false;
        CB_WLAN->setChecked(true);
        EWLANDevice->setText(m_link.EWLANDevice());
        updateStatus();
    });
    CB_WLAN->setChecked(m_link.CB_WLAN());
    EWLANDevice->setText(m_link.EWLANDevice());
    m_link.setRecorderRouting([this] { return isRecorderPageShown(); });
    m_link.setNoticeHandler([this](LinkNotice notice, const QString& text, const QString& detail) {
        informFromLink(notice, text, detail);
    });

    // Resizable down to what the layouts need (they keep the minimum as texts change); the
    // first size shows the picture whole when the screen has room for it.
    restoreSettings();
    updateStatus();
}

TFMain::~TFMain() {
    // The link may outlive the window: it must not call back into the pages.
    m_link.setRecorderRouting({});
    m_link.setNoticeHandler({});
    // The pages go before what they borrow (the host, the work stream).
    delete takeCentralWidget();
}

// A size and place restored from another screen (or a larger font) are brought within the
// screen the window is on: nothing of it lies beyond the screen's edge.
void TFMain::fitIntoScreen() {
    const QScreen* shown = screen();
    if (!shown || isMaximized() || isFullScreen()) return;
    const QRect room = shown->availableGeometry();
    const QSize frame = frameGeometry().size() - geometry().size();  // title bar and borders
    const QSize most = room.size() - frame;
    if (width() > most.width() || height() > most.height()) resize(size().boundedTo(most));
    QRect placed = frameGeometry();
    placed.moveRight(std::min(placed.right(), room.right()));
    placed.moveBottom(std::min(placed.bottom(), room.bottom()));
    placed.moveLeft(std::max(placed.left(), room.left()));
    placed.moveTop(std::max(placed.top(), room.top()));
    if (placed.topLeft() != frameGeometry().topLeft()) move(placed.topLeft());
}

QSize TFMain::sizeHint() const {
    QSize hint = QMainWindow::sizeHint();
    if (const QScreen* screen = this->screen()) hint = hint.boundedTo(screen->availableGeometry().size() * 0.95);
    return hint.expandedTo(minimumSizeHint());
}

void TFMain::buildMenu() {
    MM_QAL38 = menuBar();
    MM_QAL38->setObjectName(QStringLiteral("MM_QAL38"));
    M_Datei = MM_QAL38->addMenu(TFMain::tr("&File"));
    M_Datei->setObjectName(QStringLiteral("M_Datei"));
    MI_Oeffnen = M_Datei->addAction(TFMain::tr("&Open"), this, &TFMain::MI_OeffnenClick);
    MI_Oeffnen->setObjectName(QStringLiteral("MI_Oeffnen"));
    MI_Oeffnen->setShortcut(QKeySequence::Open);
    MI_Speichern = M_Datei->addAction(TFMain::tr("&Save"), this, &TFMain::MI_SpeichernClick);
    MI_Speichern->setObjectName(QStringLiteral("MI_Speichern"));
    MI_Speichern->setShortcut(QKeySequence::Save);
    N1 = M_Datei->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    MI_Beenden = M_Datei->addAction(TFMain::tr("&Close"), this, &TFMain::MI_BeendenClick);
    MI_Beenden->setObjectName(QStringLiteral("MI_Beenden"));
    MI_Beenden->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    M_Interface = MM_QAL38->addMenu(TFMain::tr("&Interface"));
    M_Interface->setObjectName(QStringLiteral("M_Interface"));
    MI_WLAN = M_Interface->addAction(TFMain::tr("Find &WLAN Connection"), this, &TFMain::MI_WLANClick);
    MI_WLAN->setObjectName(QStringLiteral("MI_WLAN"));
    MI_Address = M_Interface->addAction(TFMain::tr("Device &Address…"), this, &TFMain::MI_AddressClick);
    MI_Address->setObjectName(QStringLiteral("MI_Address"));

    M_Ansicht = MM_QAL38->addMenu(TFMain::tr("&View"));
    M_Ansicht->setObjectName(QStringLiteral("M_Ansicht"));
    MI_ServicePages = M_Ansicht->addAction(TFMain::tr("&Service Pages"));
    MI_ServicePages->setObjectName(QStringLiteral("MI_ServicePages"));
    MI_ServicePages->setCheckable(true);
    MI_ServicePages->setChecked(false);
    MI_ServicePages->setToolTip(TFMain::tr("Shows the memory-slot page and the receiver page"));
    connect(MI_ServicePages, &QAction::toggled, this, &TFMain::setServicePagesShown);
    addLanguageMenu(*M_Ansicht, m_dialogs);

    M_Hilfe = MM_QAL38->addMenu(TFMain::tr("&Help"));
    M_Hilfe->setObjectName(QStringLiteral("M_Hilfe"));
    MI_Info = M_Hilfe->addAction(TFMain::tr("&Info"), this, &TFMain::MI_InfoClick);
    MI_Info->setObjectName(QStringLiteral("MI_Info"));
    MI_Info->setShortcut(QKeySequence(Qt::Key_F1));
}

void TFMain::buildTopBar(QWidget* client) {
    auto* column = static_cast<QVBoxLayout*>(client->layout());
    Bevel1 = named<QFrame>(client, "Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    column->addWidget(Bevel1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(11, 0, 11, 0);
    GroupBox2 = named<QGroupBox>(client, "GroupBox2");
    GroupBox2->setEnabled(false);
    auto* flag = new QHBoxLayout(GroupBox2);
    flag->setContentsMargins(9, 3, 9, 3);
    CB_WLAN = named<QCheckBox>(GroupBox2, "CB_WLAN", TFMain::tr("WLAN Access to Device:"));
    CB_WLAN->setChecked(false);
    CB_WLAN->setToolTip(TFMain::tr("Ticked while the utility holds a working connection to the device"));
    flag->addWidget(CB_WLAN);

    EWLANDevice = named<QLineEdit>(client, "EWLANDevice");
    EWLANDevice->setEnabled(false);
    EWLANDevice->setReadOnly(true);
    EWLANDevice->setAccessibleName(TFMain::tr("Device version"));
    EWLANDevice->setToolTip(TFMain::tr("The device's LAN driver and Pocket software versions"));
    EWLANDevice->setMinimumWidth(std::max(185, sampleWidth(EWLANDevice, QStringLiteral("LAN V03; QAL0123 V1A5W"))));
    bar->addSpacing(245);
    bar->addWidget(GroupBox2);
    bar->addWidget(EWLANDevice);
    bar->addStretch(1);
    column->addLayout(bar);
}

void TFMain::buildPages(QWidget* client) {
    PC_main = named<QTabWidget>(client, "PC_main");
    auto* frame = new QHBoxLayout;
    frame->setContentsMargins(11, 0, 11, 8);
    frame->addWidget(PC_main);
    static_cast<QVBoxLayout*>(client->layout())->addLayout(frame, 1);
    m_host.setPages(PC_main);
    TS_Download = new DownloadPage(m_host);
    TS_Dispcpy = new DisplayPage(m_host);
    TS_QAL71 = new ReceiverPage(m_host);
    TS_Speicher = new MemoryPage(m_host, m_work);
    TS_Recorder = new RecorderPage(m_host, m_work);
    // Playback goes to the output chosen on the receiver page.
    TS_Recorder->audioOutput = [this] { return TS_QAL71->chosenAudioOutput(); };
    const std::tuple<QWidget*, const char*, const char*, bool> pages[] = {
        {TS_Download, "TS_Download", QT_TRANSLATE_NOOP("qal::TFMain", "Update Pocket"), true},
        {TS_Dispcpy, "TS_Dispcpy", QT_TRANSLATE_NOOP("qal::TFMain", "Display Copy"), true},
        {TS_QAL71, "TS_QAL71", "QAL38E", false},
        {TS_Speicher, "TS_Speicher", "Speicherplätze", false},
        {TS_Recorder, "TS_Recorder", QT_TRANSLATE_NOOP("qal::TFMain", "Recorder"), true},
    };
    for (const auto& [page, name, caption, visible] : pages) {
        page->setObjectName(QString::fromLatin1(name));
        // The service pages' captions are the device's own German names, in every language.
        PC_main->addTab(page, visible ? TFMain::tr(caption) : QString::fromUtf8(caption));
        setPageShown(page, visible);
    }
    PC_main->setCurrentWidget(TS_Download);
    connect(PC_main, &QTabWidget::currentChanged, this, &TFMain::PC_mainChange);
    // Ctrl+PageDown and Ctrl+PageUp go through the shown pages as Ctrl+Tab does.
    for (const auto& [keys, step] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
                                     std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, step] { stepPage(step); });
}

void TFMain::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("SB_Status"));
    bar->setSizeGripEnabled(true);
    struct Field {
        QLabel** label;
        const char* name;
        const char* tip;
        int stretch;
    };
    const Field fields[] = {
        {&L_StatusAddress, "L_StatusAddress",
         QT_TRANSLATE_NOOP("qal::TFMain", "The device address the utility connects to"), 0},
        {&L_StatusConnection, "L_StatusConnection",
         QT_TRANSLATE_NOOP("qal::TFMain", "The state of the connection to the device"), 0},
        {&L_StatusImage, "L_StatusImage", QT_TRANSLATE_NOOP("qal::TFMain", "The firmware image the device runs"), 0},
        {&L_StatusVersion, "L_StatusVersion", QT_TRANSLATE_NOOP("qal::TFMain", "The device's version text"), 0},
        {&L_StatusJob, "L_StatusJob", QT_TRANSLATE_NOOP("qal::TFMain", "What the running job is doing"), 1},
    };
    for (const auto& f : fields) {
        *f.label = named<QLabel>(bar, f.name);
        (*f.label)->setToolTip(TFMain::tr(f.tip));
        // Named by what it shows (a label's text is its accessible name); what it tells is its
        // description.
        (*f.label)->setAccessibleDescription(TFMain::tr(f.tip));
        (*f.label)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The job's text takes the room on the left; the device's state stays on the right. On
        // a narrow screen or with a large font the job's text breaks onto a second line rather
        // than pushing the device's state past the window's edge.
        if (*f.label == L_StatusJob) {
            L_StatusJob->setWordWrap(true);
            bar->addWidget(*f.label, f.stretch);
        } else
            bar->addPermanentWidget(*f.label, f.stretch);
    }
}

void TFMain::updateStatus() {
    L_StatusAddress->setText(TFMain::tr("Device: %1").arg(m_endpoint->address().toString()));
    if (m_connectionLost)
        L_StatusConnection->setText(TFMain::tr("connection to %1 lost").arg(m_endpoint->address().toString()));
    else
        L_StatusConnection->setText(m_link.CB_WLAN() ? TFMain::tr("connected") : TFMain::tr("not connected"));
    const QString image = TS_Download->runningImage();
    L_StatusImage->setText(image.isEmpty() ? TFMain::tr("image unknown") : image);
    const QString version = m_connectionLost ? QString() : m_link.EWLANDevice();
    L_StatusVersion->setText(version.isEmpty() ? TFMain::tr("no version text") : version);
}

void TFMain::setJobText(const QString& text) { L_StatusJob->setText(text); }

void TFMain::setDeviceEndpoint(DeviceEndpoint* endpoint) {
    m_endpoint = endpoint ? endpoint : m_ownEndpoint.get();
    updateStatus();
}

void TFMain::informFromLink(LinkNotice notice, const QString& text, const QString& linkDetail) {
    if (m_host.closing()) return;  // the job that met the failure was ended by the close
    // The connection failures name the address tried.
    QString detail = TFMain::tr("Device address: %1").arg(m_endpoint->address().toString());
    if (notice == LinkNotice::ConnectionLost) {
        // The link knows what happened (the device dropped the connection).
        m_dialogs.informationWithDetail(text, linkDetail + QLatin1Char('\n') + detail);
        return;
    }
    const QString reason = notice == LinkNotice::LinkFailed ? m_endpoint->socketFailure() : m_endpoint->probeFailure();
    if (!reason.isEmpty()) detail += TFMain::tr("\nReason: %1").arg(reason);
    m_dialogs.informationWithDetail(text, detail);
}

void TFMain::MI_AddressClick() {
    const auto address = m_dialogs.chooseDeviceAddress(m_endpoint->address());
    if (!address) return;
    useDeviceAddress(*address);
}

void TFMain::useDeviceAddress(const DeviceAddress& address) {
    if (m_host.jobRunning()) return;  // a job is talking to the device: it keeps its connection
    QSettings().setValue(settingKey("device/address"), address.toString());
    // Start-up anew at the new address: close, probe, open, mode and version query. The mode
    // query is answered on the pages with 8-bit reply codes.
    if (isRecorderPageShown()) showVisiblePage(kPageDownload);
    reconnect(address);
}

QCoro::Task<> TFMain::reconnect(DeviceAddress address) {
    const JobScope job(m_host);
    if (!job) co_return;
    co_await m_link.DrainAndClose();
    m_connectionLost = false;
    m_endpoint->setAddress(address);
    TS_Download->forgetImage();
    updateStatus();
    if (!co_await m_link.OpenConnection()) co_return;
    co_await TS_Download->syncMode();
    if (TS_Download->imageKnown()) co_await sendVersionQuery(m_link);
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

void TFMain::stepPage(int step) {
    const int count = PC_main->count();
    int index = PC_main->currentIndex();
    for (int tried = 0; tried < count; ++tried) {
        index = (index + step + count) % count;
        if (PC_main->isTabVisible(index) && PC_main->isTabEnabled(index)) break;
    }
    PC_main->setCurrentIndex(index);
}

bool TFMain::isRecorderPageShown() const { return PC_main->currentWidget() == TS_Recorder; }

void TFMain::setServicePagesShown(bool shown) {
    if (MI_ServicePages->isChecked() != shown) {
        MI_ServicePages->setChecked(shown);  // comes back here through its toggled signal
        return;
    }
    for (QWidget* page : std::initializer_list<QWidget*>{TS_QAL71, TS_Speicher}) {
        if (!shown && PC_main->currentWidget() == page) PC_main->setCurrentWidget(TS_Download);
        setPageShown(page, shown);
    }
    QSettings().setValue(settingKey("view/servicePages"), shown);
    // The memory page's grid wants more room than the other pages: a window that has it
    // grows to show whole rows.
    if (shown && isVisible() && !isMaximized() && !isFullScreen()) {
        const int more = TS_Speicher->sizeHint().width() - PC_main->currentWidget()->width();
        const int room = screen() ? screen()->availableGeometry().width() - frameGeometry().width() : more;
        if (more > 0 && room > 0) resize(width() + std::min(more, room), height());
        fitIntoScreen();
    }
}

bool TFMain::servicePagesShown() const { return MI_ServicePages->isChecked(); }

// A hidden page is out of every way of switching pages: the tab widget's keys (Ctrl+Tab,
// Ctrl+Shift+Tab, Ctrl+PageUp/PageDown) and the tab bar's arrows and wheel pass over disabled
// tabs. Only the tab is disabled: the page's own controls keep their state.
void TFMain::setPageShown(QWidget* page, bool shown) {
    const int index = PC_main->indexOf(page);
    PC_main->tabBar()->setTabEnabled(index, shown);
    PC_main->setTabVisible(index, shown);
}

void TFMain::PC_mainChange() {
    // Whoever depends on the shown page asks when it runs. A hidden page is never shown.
    if (!PC_main->isTabVisible(PC_main->currentIndex())) PC_main->setCurrentWidget(TS_Download);
    // Live scans only while its page is shown.
    if (PC_main->currentWidget() != TS_Dispcpy) TS_Dispcpy->pageLeft();
    // What the last job said belongs to its page.
    if (!m_host.jobRunning()) m_host.setJobText(QString());
}

void TFMain::FormCreate() {
    TS_Dispcpy->fillPictureFrame();
    m_startUp = startUp();
}

QCoro::Task<> TFMain::startUp() {
    const JobScope job(m_host);
    // The page shown last time comes back once start-up has talked to the device (the
    // Recorder page would route the replies of start-up to the recorder).
    struct RestorePage {
        TFMain& window;
        ~RestorePage() { window.restoreShownPage(); }
    } restorePage{*this};
    if (!co_await m_link.OpenConnection()) co_return;
    co_await TS_Download->syncMode();
    if (TS_Download->imageKnown()) co_await sendVersionQuery(m_link);
}

bool TFMain::startUpDone() const { return m_startUp.isReady(); }

// The File menu goes by the page shown. With the service pages hidden these are the visible
// indexes 0, 1 and 2; the memory page, when shown, opens and saves memory files as well.
void TFMain::MI_OeffnenClick() {
    QWidget* page = PC_main->currentWidget();
    if (page == TS_Download)
        TS_Download->openFirmwareFile();
    else if (page == TS_Recorder || page == TS_Speicher)
        TS_Speicher->openMemoryFile();
    // the Display Copy page and the receiver page open nothing
}

void TFMain::MI_SpeichernClick() {
    QWidget* page = PC_main->currentWidget();
    if (page == TS_Dispcpy)
        TS_Dispcpy->saveBitmapFile();
    else if (page == TS_Recorder || page == TS_Speicher)
        TS_Speicher->saveMemoryFile();
    // the Update Pocket page and the receiver page save nothing
}

void TFMain::MI_BeendenClick() {
    // During a job the close itself asks, naming the job: one question, not two.
    if (!m_host.runningJob().isEmpty() || m_dialogs.askYesNo(TFMain::tr("Close application?"))) close();
}

void TFMain::MI_WLANClick() {
    if (m_host.jobRunning()) return;  // a job is talking to the device: it keeps its connection
    searchDevice();
}

QCoro::Task<> TFMain::searchDevice() {
    const JobScope job(m_host);
    co_await m_link.MI_WLANClick();
}

void TFMain::MI_InfoClick() { m_dialogs.showModal(*DLG_Info); }

void TFMain::closeEvent(QCloseEvent* event) {
    if (m_closed) {
        event->accept();  // drained: the window closes now
        return;
    }
    if (m_host.closing()) {
        event->ignore();  // the drain is on its way; it closes the window at its end
        return;
    }
    if (!m_host.runningJob().isEmpty() &&
        !m_dialogs.askYesNo(TFMain::tr("A %1 is running. Stop it and close?").arg(m_host.runningJob()))) {
        event->ignore();  // No: the job and the window go on
        return;
    }
    m_host.setClosing();
    QSettings settings;
    settings.setValue(settingKey("window/geometry"), saveGeometry());
    settings.setValue(settingKey("window/page"), PC_main->currentWidget()->objectName());
    if (isRecorderPageShown()) showVisiblePage(kPageDownload);
    // A job still waiting for the device ends now instead of running on behind a closed window;
    // a scan or Live ends as its Stop ends it, with the device told to stop sending.
    TS_Dispcpy->B_AbortClick();
    m_link.cancelExchange();
    auto drain = m_link.DrainAndClose();
    if (drain.isReady()) {
        m_closed = true;
        event->accept();
        return;
    }
    // What the device still sends is read and dropped first; the window closes after it.
    event->ignore();
    QCoro::connect(std::move(drain), this, [this] {
        m_closed = true;
        close();
    });
}

// ---- settings ------------------------------------------------------------------------------

void TFMain::restoreSettings() {
    QSettings settings;
    if (const auto address = parseDeviceAddress(settings.value(settingKey("device/address")).toString()))
        m_ownEndpoint->setAddress(*address);
    setServicePagesShown(settings.value(settingKey("view/servicePages"), false).toBool());

    if (!restoreGeometry(settings.value(settingKey("window/geometry")).toByteArray())) resize(sizeHint());
    fitIntoScreen();
}

void TFMain::restoreShownPage() {
    const QString name = QSettings().value(settingKey("window/page")).toString();
    for (int i = 0; i < PC_main->count(); ++i)
        if (PC_main->widget(i)->objectName() == name && PC_main->isTabVisible(i)) PC_main->setCurrentIndex(i);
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
