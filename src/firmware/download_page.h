// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Update Pocket page: the firmware file, the image the device runs (Synchronize), and
// Update Firmware (the file and version checks, then the transfer).

#include <QColor>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace qal {

class DeviceLink;
class Dialogs;
class PageHost;

class DownloadPage final : public QWidget {
    Q_OBJECT
public:
    explicit DownloadPage(PageHost& host, QWidget* parent = nullptr);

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
    QString FirmwarePath;

    void B_SyncClick();
    void RB_PocketClick();
    void RB_LANClick();
    // Start: the file and version checks, then the transfer.
    void B_StartClick();
    // File > Open on this page: the firmware file.
    void openFirmwareFile();

    // Asks the device which image it runs and shows it (the window's start-up and
    // reconnection await it inside their own job).
    QCoro::Task<> syncMode();
    // The image the device runs is known: the device can be asked for its version.
    bool imageKnown() const;
    // The running image's name ("Factory Image active", ...), empty when unknown.
    QString runningImage() const;
    // A new address: the image is not known any more.
    void forgetImage();
    QColor downloadGroupColour() const { return m_downloadColour; }

signals:
    // The running image shown changed.
    void imageChanged();

private:
    void setDownloadGroup(bool enabled);
    QCoro::Task<> syncJob();
    QCoro::Task<> firmwareJob();

    PageHost& m_host;
    DeviceLink& m_link;
    Dialogs& m_dialogs;
    QColor m_downloadColour;
};

}  // namespace qal
