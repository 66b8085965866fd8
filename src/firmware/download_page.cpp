// SPDX-License-Identifier: GPL-3.0-or-later
// The Update Pocket page of the main window: its controls, the mode synchronisation, the
// firmware file choice and Start (the checks, then the transfer).

#include "firmware/download_page.h"

#include "app/dialogs.h"
#include "app/page_host.h"
#include "link/text_view.h"
#include "app/widget_place.h"
#include "firmware/firmware_transfer.h"
#include "firmware/mode_sync.h"
#include "link/device_link.h"
#include "link/system_text.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace qal {

namespace {
const QColor kGroupGrey(0x80, 0x80, 0x80);
const QColor kGroupBlack(0, 0, 0);
const QColor kGroupGreyDrawn(0x5c, 0x66, 0x70);

// The width `label` needs for the widest of `texts`.
int widestText(QLabel* label, const QStringList& texts) {
    const QString shown = label->text();
    int width = 0;
    for (const QString& text : texts) {
        label->setText(text);
        width = std::max(width, label->sizeHint().width());
    }
    label->setText(shown);
    return width;
}
}  // namespace

DownloadPage::DownloadPage(PageHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_link(host.link()), m_dialogs(host.dialogs()) {
    QWidget* page = this;
    Label2 = named<QLabel>(page, "Label2", DownloadPage::tr("File"));
    LB_Applikation = named<QListWidget>(page, "LB_Applikation");
    LB_Applikation->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LB_Applikation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LB_Applikation->setMinimumWidth(textWidth(LB_Applikation, 28, 137));
    LB_Applikation->setFixedHeight(LB_Applikation->fontMetrics().height() + 6);
    LB_Applikation->setAccessibleName(DownloadPage::tr("Firmware file"));
    LB_Applikation->setToolTip(DownloadPage::tr("The firmware file chosen with File > Open"));
    Label2->setBuddy(LB_Applikation);
    B_Sync = named<QPushButton>(page, "B_Sync", DownloadPage::tr("S&ynchronize"));
    B_Sync->setToolTip(DownloadPage::tr("Asks the device which firmware image it runs"));
    connect(B_Sync, &QPushButton::clicked, this, &DownloadPage::B_SyncClick);

    GB_Download = named<QGroupBox>(page, "GB_Download", DownloadPage::tr("Update Firmware"));
    L_Send = named<QLabel>(GB_Download, "L_Send", DownloadPage::tr("Bytes sent:"));
    // Room for the widest caption in the language chosen, so nothing moves when it changes.
    L_Send->setFixedWidth(
        widestText(L_Send, {L_Send->text(), systemText(kBytesSentCaption), systemText(kClearingMemoryCaption)}));
    L_Bytes = named<QLabel>(GB_Download, "L_Bytes", QStringLiteral("0"));
    // Room for the largest count (the bytes of the largest file the device takes), so nothing
    // moves while it grows.
    L_Bytes->setFixedWidth(
        widestText(L_Bytes, {QString(QString::number(kMaxFirmwareFileBytes).size(), QLatin1Char('9'))}));
    L_Bytes->setAccessibleDescription(DownloadPage::tr("Bytes sent"));
    B_Start = named<QPushButton>(GB_Download, "B_Start", DownloadPage::tr("&Start"));
    B_Start->setToolTip(DownloadPage::tr("Checks the chosen file against the device's versions and sends it"));
    connect(B_Start, &QPushButton::clicked, this, &DownloadPage::B_StartClick);
    RB_Pocket = named<QRadioButton>(GB_Download, "RB_Pocket", DownloadPage::tr("Pocket Software"));
    RB_LAN = named<QRadioButton>(GB_Download, "RB_LAN", DownloadPage::tr("LAN Driver"));
    RB_Pocket->setToolTip(DownloadPage::tr("Update target: the device's Pocket software (*.QSW)"));
    RB_LAN->setToolTip(DownloadPage::tr("Update target: the device's LAN driver (*.BIN)"));
    connect(RB_Pocket, &QRadioButton::toggled, this, [this](bool on) {
        if (on) RB_PocketClick();
    });
    connect(RB_LAN, &QRadioButton::toggled, this, [this](bool on) {
        if (on) RB_LANClick();
    });
    PB_Sent = named<QProgressBar>(GB_Download, "PB_Sent");
    PB_Sent->setRange(0, 100);
    PB_Sent->setValue(0);
    PB_Sent->setTextVisible(true);
    PB_Sent->setFormat(QStringLiteral("%p%"));
    PB_Sent->setMinimumWidth(233);
    PB_Sent->setAccessibleName(DownloadPage::tr("Update progress"));

    // Target buttons on the left; the count and Start on the right; progress below.
    auto* group = new QGridLayout(GB_Download);
    group->setContentsMargins(16, 16, 16, 16);
    group->setHorizontalSpacing(24);
    group->setVerticalSpacing(16);
    auto* count = new QHBoxLayout;
    count->setSpacing(6);
    count->addWidget(L_Send);
    count->addWidget(L_Bytes);
    count->addStretch(1);
    group->addWidget(RB_Pocket, 0, 0);
    group->addLayout(count, 0, 1);
    group->addWidget(RB_LAN, 1, 0);
    group->addWidget(B_Start, 1, 1, Qt::AlignLeft);
    group->addWidget(PB_Sent, 2, 0, 1, 2);
    group->setColumnStretch(1, 1);
    setDownloadGroup(false);

    GroupBox3 = named<QGroupBox>(page, "GroupBox3");
    GroupBox3->setEnabled(false);
    GroupBox3->setAccessibleName(DownloadPage::tr("Running image"));
    CB_Boot = named<QCheckBox>(GroupBox3, "CB_Boot", DownloadPage::tr("Factory Image active"));
    CB_Konfiguration = named<QCheckBox>(GroupBox3, "CB_Konfiguration", DownloadPage::tr("Pocket Software active"));
    auto* modes = new QVBoxLayout(GroupBox3);
    modes->setContentsMargins(16, 12, 16, 12);
    modes->setSpacing(16);
    modes->addWidget(CB_Boot);
    modes->addWidget(CB_Konfiguration);

    // The file on top; the update group, and beside it the device's mode with Synchronize.
    auto* file = new QHBoxLayout;
    file->addWidget(Label2);
    file->addSpacing(16);
    file->addWidget(LB_Applikation);
    file->addStretch(1);
    auto* mode = new QVBoxLayout;
    mode->addSpacing(8);
    mode->addWidget(GroupBox3);
    mode->addSpacing(16);
    mode->addWidget(B_Sync, 0, Qt::AlignHCenter);
    mode->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(GB_Download);
    row->addSpacing(64);
    row->addLayout(mode);
    row->addStretch(1);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 24, 16, 16);
    column->setSpacing(32);
    column->addLayout(file);
    column->addLayout(row);
    column->addStretch(1);
    tabOrder({LB_Applikation, RB_Pocket, RB_LAN, B_Start, B_Sync});
    for (QCheckBox* image : {CB_Boot, CB_Konfiguration})
        connect(image, &QCheckBox::toggled, this, &DownloadPage::imageChanged);

    // The update target chosen last time.
    const QString target = QSettings().value(QStringLiteral("update/target")).toString();
    for (QRadioButton* button : {RB_Pocket, RB_LAN}) {
        if (target == button->objectName()) button->setChecked(true);
        connect(button, &QRadioButton::toggled, this, [button](bool on) {
            if (on) QSettings().setValue(QStringLiteral("update/target"), button->objectName());
        });
    }
}

void DownloadPage::openFirmwareFile() {
    const auto path = m_host.chooseFile(FileUse::Firmware, m_host.OD_App, false);
    if (!path) return;
    LB_Applikation->clear();
    LB_Applikation->addItem(QFileInfo(*path).fileName());
    FirmwarePath = *path;
}

bool DownloadPage::imageKnown() const { return CB_Boot->isChecked() || CB_Konfiguration->isChecked(); }

QString DownloadPage::runningImage() const {
    if (CB_Konfiguration->isChecked()) return CB_Konfiguration->text();
    if (CB_Boot->isChecked()) return CB_Boot->text();
    return {};
}

void DownloadPage::forgetImage() {
    CB_Boot->setChecked(false);
    CB_Konfiguration->setChecked(false);
    setDownloadGroup(false);
}

// The update group's two looks: disabled in grey, enabled in black. The grey is drawn a
// shade darker than the font colour it stands for, so its text stays readable (4.5 : 1
// against the page).
void DownloadPage::setDownloadGroup(bool enabled) {
    m_downloadColour = enabled ? kGroupBlack : kGroupGrey;
    GB_Download->setEnabled(enabled);
    const QColor drawn = enabled ? kGroupBlack : kGroupGreyDrawn;
    GB_Download->setStyleSheet(QStringLiteral("QGroupBox#GB_Download, QGroupBox#GB_Download QLabel, "
                                              "QGroupBox#GB_Download QRadioButton { color: %1; }")
                                   .arg(drawn.name()));
}

void DownloadPage::B_SyncClick() { syncJob(); }

QCoro::Task<> DownloadPage::syncJob() {
    const JobScope job(m_host);
    if (!job) co_return;
    co_await syncMode();
}

QCoro::Task<> DownloadPage::syncMode() {
    CB_Boot->setChecked(false);
    CB_Konfiguration->setChecked(false);
    setDownloadGroup(false);
    if (!m_link.CB_WLAN()) co_return;
    B_Sync->setEnabled(false);
    ModeSyncOperation sync(m_link);
    m_host.bindJob(sync, [] { return DownloadPage::tr("mode check"); });
    co_await sync.run();
    const DeviceMode mode = sync.mode();
    if (mode == DeviceMode::FactoryImage) CB_Boot->setChecked(true);
    if (mode == DeviceMode::PocketSoftware) CB_Konfiguration->setChecked(true);
    setDownloadGroup(mode != DeviceMode::Unrecognised);
    B_Sync->setEnabled(true);
}

void DownloadPage::RB_PocketClick() {
    m_host.OD_App = {QStringLiteral("*.Qsw"), DownloadPage::tr("Pocket Software *.Qsw|*.Qsw")};
}

void DownloadPage::RB_LANClick() {
    m_host.OD_App = {QStringLiteral("*.Bin"), DownloadPage::tr("LAN Driver *.Bin|*.Bin")};
}

void DownloadPage::B_StartClick() { firmwareJob(); }

QCoro::Task<> DownloadPage::firmwareJob() {
    const JobScope job(m_host);
    if (!job) co_return;
    const bool fileChosen = LB_Applikation->count() > 0 && QFileInfo(FirmwarePath).isFile();
    if (!fileChosen || !m_link.CB_WLAN()) {
        m_dialogs.information(toQString(kNoConnectionOrFileText));
        co_return;
    }
    FirmwareFileProblem problem;
    auto file = readFirmwareFile(FirmwarePath, &problem);
    if (!file) {
        m_dialogs.information(problem.text);  // the system's text; which file and why is for the terminal
        co_return;
    }
    FirmwareTarget target = FirmwareTarget::None;
    if (RB_Pocket->isChecked())
        target = FirmwareTarget::PocketSoftware;
    else if (RB_LAN->isChecked())
        target = FirmwareTarget::LanDriver;
    const QByteArray versionText = m_link.EWLANDevice().toLatin1();
    const FirmwareStartInput input = firmwareStartInput(
        *file, target, true, std::string_view(versionText.constData(), static_cast<std::size_t>(versionText.size())));
    const FirmwareStartOutcome outcome =
        decideFirmwareStart(input, [this](const QString& question) { return m_dialogs.askYesNo(question); });
    switch (outcome.m_verdict) {
    case StartVerdict::Go: break;
    case StartVerdict::Refuse:
        if (outcome.m_box == MessageBoxKind::ConfirmationOkOnly)
            m_dialogs.confirmOk(toQString(outcome.m_text));
        else
            m_dialogs.information(toQString(outcome.m_text));
        co_return;
    case StartVerdict::Ask:  // decideFirmwareStart answers every question
    case StartVerdict::EndSilently: co_return;
    }

    // The transfer: the controls that could start a competing job are disabled for its
    // duration and enabled again however it ends.
    auto enableControls = [this](bool enabled) {
        B_Start->setEnabled(enabled);
        B_Sync->setEnabled(enabled);
        m_host.lockPages(!enabled);
    };
    struct EnableAtEnd {
        std::function<void(bool)> enable;
        ~EnableAtEnd() { enable(true); }
    } enableAtEnd{enableControls};

    // A new transfer starts from nothing: no bar of the one before, no failure shown.
    constexpr int kProgressMaximum = 100;
    PB_Sent->setRange(0, kProgressMaximum);
    PB_Sent->setValue(0);
    PB_Sent->setFormat(QStringLiteral("%p%"));
    PB_Sent->setToolTip(QString());
    L_Bytes->setText(QStringLiteral("0"));

    // What the transfer reports reaches the widgets at the screen's pace (app/screen_pace.h),
    // and once more at the end.
    struct Shown {
        QString caption;
        qint64 bytes = -1;
        int progress = -1;
        bool clearing = false;  // the device clears its memory: no block has gone out yet
    };
    Shown shown;
    const qint64 fileSize = file->contents.size();
    ScreenPace pace([this, &shown, fileSize] {
        bool changed = false;
        if (!shown.caption.isEmpty()) changed |= showText(L_Send, shown.caption);
        if (shown.bytes >= 0) {
            const QString bytes = QString::number(shown.bytes);
            changed |= showText(L_Bytes, bytes);
            // The count against the file's size, whatever `L_Send` still says (it keeps the
            // clearing's caption over the first blocks). While the device clears its memory
            // the count is its ticks, not bytes of the file.
            const QString caption = systemText(kBytesSentCaption).trimmed();
            if (!m_host.runningJob().isEmpty())
                changed |= m_host.showJobText(
                    shown.clearing
                        ? DownloadPage::tr("Firmware update: the device clears its memory…")
                        : DownloadPage::tr("Firmware update: %1 %2 of %3").arg(caption, bytes).arg(fileSize));
        }
        // The bar is busy while the device clears its memory, then counts the blocks.
        const int maximum = shown.clearing ? 0 : kProgressMaximum;
        if (PB_Sent->maximum() != maximum) {
            PB_Sent->setRange(0, maximum);
            changed = true;
        }
        if (!shown.clearing && shown.progress >= 0) changed |= showValue(PB_Sent, shown.progress);
        return changed;
    });
    FirmwareTransferOperation transfer(m_link);
    transfer.setProgressMaximum(kProgressMaximum);
    connect(&transfer, &Operation::busyChanged, this, [enableControls](bool busy) {
        if (busy) enableControls(false);
    });
    connect(&transfer, &Operation::captionChanged, this, [&shown, &pace](const QString& caption) {
        shown.caption = caption;
        pace.changed();
    });
    // The stage as the transfer reports it, not read from its caption (a text in the
    // language chosen).
    connect(&transfer, &FirmwareTransferOperation::phaseChanged, this,
            [&shown, &pace](FirmwareTransferOperation::Phase phase) {
                shown.clearing = phase == FirmwareTransferOperation::Phase::Clearing;
                pace.changed();
            });
    connect(&transfer, &FirmwareTransferOperation::bytesShownChanged, this, [&shown, &pace](qint64 number) {
        shown.bytes = number;
        pace.changed();
    });
    connect(&transfer, &Operation::progressChanged, this, [&shown, &pace](int value, int) {
        shown.progress = value;
        pace.changed();
    });
    // The last values are shown while the job is still named in the status bar.
    connect(&transfer, &Operation::busyChanged, this, [&pace](bool busy) {
        if (!busy) pace.flush();
    });
    m_host.bindJob(
        transfer, [] { return DownloadPage::tr("firmware update"); }, false);
    const OperationOutcome result = co_await transfer.run(outcome.m_target, file->contents, file->bareName);
    shown.clearing = false;
    pace.changed();
    pace.flush();
    // An update that did not get through says so on the bar until the next one starts.
    if (!result.ok) {
        PB_Sent->setFormat(DownloadPage::tr("Not finished: %p%"));
        PB_Sent->setToolTip(result.text);
    }
    file.reset();  // the file's contents are released before the result is shown
    m_host.showJobResult(result);
}

}  // namespace qal
