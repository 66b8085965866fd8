// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every message box, question and file or colour dialog of the window goes through this
// seam, so tests can answer them.

#include "link/device_address.h"

#include <QColor>
#include <QString>

#include <optional>

class QDialog;
class QWidget;

namespace qal {

// A file dialog's settings: the default extension ("*.QSW") and the filter in the form
// "Description|pattern|Description|pattern".
struct FileDialogSettings {
    QString defaultExtension;
    QString filter;
    QString folder = {};  // where the dialog starts; empty: the working folder
};

// "Pocket Software *.QSW|*.QSW|LAN Driver *.BIN|*.BIN" -> "Pocket Software *.QSW (*.QSW);;LAN Driver *.BIN (*.BIN)"
QString qtFileFilter(const QString& filter);

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Information with an OK button.
    virtual void information(const QString& text) = 0;
    // The same with detail text beside it (for example the address tried and the system's
    // reason for a failed connection).
    virtual void informationWithDetail(const QString& text, const QString& detail) = 0;
    // Confirmation with Yes and No; true only for Yes.
    virtual bool askYesNo(const QString& text) = 0;
    // Confirmation with an OK button only.
    virtual void confirmOk(const QString& text) = 0;
    // A file to open or to save; nothing when cancelled.
    virtual std::optional<QString> openFile(const FileDialogSettings& settings) = 0;
    virtual std::optional<QString> saveFile(const FileDialogSettings& settings) = 0;
    virtual std::optional<QColor> chooseColour(const QColor& initial) = 0;
    // Shows a modal dialog; returns its result.
    virtual int showModal(QDialog& dialog) = 0;
    // Interface > Device Address: a new address, or nothing when cancelled.
    virtual std::optional<DeviceAddress> chooseDeviceAddress(const DeviceAddress& current) = 0;
};

// The standard Qt dialogs.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    void information(const QString& text) override;
    void informationWithDetail(const QString& text, const QString& detail) override;
    bool askYesNo(const QString& text) override;
    void confirmOk(const QString& text) override;
    std::optional<QString> openFile(const FileDialogSettings& settings) override;
    std::optional<QString> saveFile(const FileDialogSettings& settings) override;
    std::optional<QColor> chooseColour(const QColor& initial) override;
    int showModal(QDialog& dialog) override;
    std::optional<DeviceAddress> chooseDeviceAddress(const DeviceAddress& current) override;

private:
    QWidget* m_parent;
};

}  // namespace qal
