// The Update Pocket page of the main window: its controls, the mode synchronisation, the
// firmware file choice and Start (the checks, then the transfer).

#include "app/main_window.h"
#include "link/text_view.h"
#include "app/widget_place.h"
#include "firmware/firmware_transfer.h"
#include "firmware/mode_sync.h"
#include "link/device_link.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>

namespace qal {

namespace {
const QColor kGroupGrey(0x80, 0x80, 0x80);
const QColor kGroupBlack(0, 0, 0);
}  // namespace

void TFMain::buildDownloadPage() {
    QWidget* page = TS_Download;
    Label2 = place<QLabel>(page, "Label2", 32, 35, 16, 13, QStringLiteral("File"));
    LB_Applikation = place<QListWidget>(page, "LB_Applikation", 72, 32, 137, 18);
    LB_Applikation->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LB_Applikation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    B_Sync = place<QPushButton>(page, "B_Sync", 496, 216, 97, 25, QStringLiteral("Synchronize"));
    connect(B_Sync, &QPushButton::clicked, this, &TFMain::B_SyncClick);

    GB_Download = place<QGroupBox>(page, "GB_Download", 32, 88, 345, 169, QStringLiteral("Update Firmware"));
    L_Send = place<QLabel>(GB_Download, "L_Send", 157, 36, 52, 13, QStringLiteral("Bytes sent:"));
    L_Send->adjustSize();
    L_Bytes = place<QLabel>(GB_Download, "L_Bytes", 241, 36, 6, 13, QStringLiteral("0"));
    L_Bytes->adjustSize();
    B_Start = place<QPushButton>(GB_Download, "B_Start", 190, 80, 75, 25, QStringLiteral("Start"));
    connect(B_Start, &QPushButton::clicked, this, &TFMain::B_StartClick);
    RB_Pocket = place<QRadioButton>(GB_Download, "RB_Pocket", 16, 40, 113, 17, QStringLiteral("Pocket Software"));
    RB_LAN = place<QRadioButton>(GB_Download, "RB_LAN", 16, 88, 113, 17, QStringLiteral("LAN Driver"));
    connect(RB_Pocket, &QRadioButton::toggled, this, [this](bool on) {
        if (on) RB_PocketClick();
    });
    connect(RB_LAN, &QRadioButton::toggled, this, [this](bool on) {
        if (on) RB_LANClick();
    });
    PB_Sent = place<QProgressBar>(GB_Download, "PB_Sent", 56, 128, 233, 17);
    PB_Sent->setRange(0, 100);
    PB_Sent->setValue(0);
    PB_Sent->setTextVisible(false);
    setDownloadGroup(false);

    GroupBox3 = place<QGroupBox>(page, "GroupBox3", 448, 96, 193, 97);
    GroupBox3->setEnabled(false);
    CB_Boot = place<QCheckBox>(GroupBox3, "CB_Boot", 16, 19, 153, 17, QStringLiteral("Factory Image active"));
    CB_Konfiguration =
        place<QCheckBox>(GroupBox3, "CB_Konfiguration", 16, 56, 161, 17, QStringLiteral("Pocket Software active"));
}

// The update group's two looks: disabled in grey, enabled in black.
void TFMain::setDownloadGroup(bool enabled) {
    m_downloadColour = enabled ? kGroupBlack : kGroupGrey;
    GB_Download->setEnabled(enabled);
    GB_Download->setStyleSheet(QStringLiteral("QGroupBox#GB_Download, QGroupBox#GB_Download QLabel, "
                                              "QGroupBox#GB_Download QRadioButton { color: %1; }")
                                   .arg(m_downloadColour.name()));
}

void TFMain::B_SyncClick() {
    const JobScope job(*this);
    if (!job) return;
    CB_Boot->setChecked(false);
    CB_Konfiguration->setChecked(false);
    setDownloadGroup(false);
    if (!m_link.CB_WLAN()) return;
    B_Sync->setEnabled(false);
    ModeSyncOperation sync(m_link);
    sync.run();
    const DeviceMode mode = sync.mode();
    if (mode == DeviceMode::FactoryImage) CB_Boot->setChecked(true);
    if (mode == DeviceMode::PocketSoftware) CB_Konfiguration->setChecked(true);
    setDownloadGroup(mode != DeviceMode::Unrecognised);
    B_Sync->setEnabled(true);
}

void TFMain::RB_PocketClick() {
    OD_App = {QStringLiteral("*.Qsw"), QStringLiteral("Pocket Software *.Qsw|*.Qsw")};
}

void TFMain::RB_LANClick() {
    OD_App = {QStringLiteral("*.Bin"), QStringLiteral("LAN Driver *.Bin|*.Bin")};
}

void TFMain::B_StartClick() {
    const JobScope job(*this);
    if (!job) return;
    const bool fileChosen = LB_Applikation->count() > 0 && QFileInfo(FirmwarePath).isFile();
    if (!fileChosen || !m_link.CB_WLAN()) {
        m_dialogs.information(toQString(kNoConnectionOrFileText));
        return;
    }
    QString readError;
    auto file = readFirmwareFile(FirmwarePath, &readError);
    if (!file) {
        m_dialogs.information(readError);
        return;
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
    case StartVerdict::Go:
        break;
    case StartVerdict::Refuse:
        if (outcome.m_box == MessageBoxKind::ConfirmationOkOnly)
            m_dialogs.confirmOk(toQString(outcome.m_text));
        else
            m_dialogs.information(toQString(outcome.m_text));
        return;
    case StartVerdict::Ask:  // decideFirmwareStart answers every question
    case StartVerdict::EndSilently:
        return;
    }

    // The transfer: the controls that could start a competing job are disabled for its
    // duration and enabled again however it ends.
    auto enableControls = [this](bool enabled) {
        B_Start->setEnabled(enabled);
        B_Sync->setEnabled(enabled);
        PC_main->setEnabled(enabled);
    };
    struct EnableAtEnd {
        std::function<void(bool)> enable;
        ~EnableAtEnd() { enable(true); }
    } enableAtEnd{enableControls};

    FirmwareTransferOperation transfer(m_link);
    transfer.setProgressMaximum(PB_Sent->maximum());
    connect(&transfer, &Operation::busyChanged, this, [enableControls](bool busy) {
        if (busy) enableControls(false);
    });
    connect(&transfer, &Operation::captionChanged, this, [this](const QString& caption) {
        L_Send->setText(caption);
        L_Send->adjustSize();
    });
    connect(&transfer, &FirmwareTransferOperation::bytesShownChanged, this, [this](qint64 number) {
        L_Bytes->setText(QString::number(number));
        L_Bytes->adjustSize();
    });
    connect(&transfer, &Operation::progressChanged, PB_Sent, [this](int value, int) { PB_Sent->setValue(value); });
    const OperationOutcome result = transfer.run(outcome.m_target, file->contents, file->bareName);
    file.reset();  // the file's contents are released before the result is shown
    m_dialogs.information(result.text);
}

}  // namespace qal
