// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/address_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHostAddress>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct AddressDialogText {
    Q_DECLARE_TR_FUNCTIONS(AddressDialogText)
};

}  // namespace

// Both texts are trimmed, then tested in turn, and the first problem found is the one reported.
// `error` may be null, as address() passes it. On success it is cleared, so a caller that uses the
// same string again shows no old reason.
std::optional<DeviceAddress> checkDeviceAddressInput(const QString& host, const QString& port, QString* error) {
    auto fail = [error](const QString& why) -> std::optional<DeviceAddress> {
        if (error) *error = why;
        return std::nullopt;
    };
    const QString h = host.trimmed();
    if (h.isEmpty()) return fail(AddressDialogText::tr("Enter the device's host name or IP address."));
    const QString p = port.trimmed();
    bool ok = false;
    // An empty port stands for kDevicePort. `ok` stays false then, which is why the next test asks
    // for a port text first. "12a" fails the conversion, "70000" converts but fails the range.
    const int number = p.isEmpty() ? int(kDevicePort) : p.toInt(&ok);
    if (!p.isEmpty() && (!ok || number < 1 || number > 65535))
        return fail(AddressDialogText::tr("The port is a number from 1 to 65535."));
    // A host with a colon is an IPv6 address, bracketed for the parser.
    const bool ipv6 = h.contains(QLatin1Char(':'));
    if (ipv6 && QHostAddress(h).protocol() != QAbstractSocket::IPv6Protocol)
        return fail(AddressDialogText::tr("\"%1\" is not a host name or IP address.").arg(h));
    // Host "::1" with port 8080 gives "[::1]:8080", and "pocket" gives "pocket:8080".
    const QString text = (ipv6 ? QStringLiteral("[%1]").arg(h) : h) + QLatin1Char(':') + QString::number(number);
    auto address = parseDeviceAddress(text);
    if (!address) return fail(AddressDialogText::tr("\"%1\" is not a host name or IP address.").arg(h));
    if (error) error->clear();
    return address;
}

DeviceAddressDialog::DeviceAddressDialog(const DeviceAddress& current, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DLG_Address"));
    setWindowTitle(AddressDialogText::tr("Device Address"));
    const DeviceAddress fallback = defaultDeviceAddress();

    E_Host = new QLineEdit(current.host, this);
    E_Host->setObjectName(QStringLiteral("E_Host"));
    E_Host->setPlaceholderText(fallback.host);
    E_Host->setAccessibleName(AddressDialogText::tr("Host"));
    E_Host->setToolTip(AddressDialogText::tr("Host name or IP address of the device's access point"));
    E_Host->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000:0000:0000:0000")));
    E_Port = new QLineEdit(QString::number(current.port), this);
    E_Port->setObjectName(QStringLiteral("E_Port"));
    E_Port->setPlaceholderText(QString::number(fallback.port));
    E_Port->setAccessibleName(AddressDialogText::tr("Port"));
    // A validator still lets an unfinished text stand, such as an empty field or "0", so check()
    // tests the port again.
    E_Port->setValidator(new QIntValidator(1, 65535, E_Port));
    E_Port->setToolTip(AddressDialogText::tr("TCP port of the device, %1 unless changed").arg(fallback.port));

    auto* form = new QFormLayout;
    form->addRow(AddressDialogText::tr("&Host:"), E_Host);
    form->addRow(AddressDialogText::tr("&Port:"), E_Port);
    auto* fallbackLabel = new QLabel(AddressDialogText::tr("Default: %1").arg(fallback.toString()), this);
    fallbackLabel->setObjectName(QStringLiteral("L_Default"));
    form->addRow(QString(), fallbackLabel);

    L_Problem = new QLabel(this);
    L_Problem->setObjectName(QStringLiteral("L_Problem"));
    L_Problem->setWordWrap(true);

    Buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    // The fields are read once more here, so the dialog is accepted from this signal only while
    // address() has a value.
    connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
        if (address()) accept();
    });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // `fallback` is a local of the constructor, hence the copy in the lambda. Each setText() that
    // changes a field emits textChanged, which runs check() again.
    connect(Buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this, [this, fallback] {
        E_Host->setText(fallback.host);
        E_Port->setText(QString::number(fallback.port));
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(L_Problem);
    layout->addWidget(Buttons);
    // The window follows its layout's size hint, so it grows and shrinks as the problem line is
    // shown and hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(E_Host, &QLineEdit::textChanged, this, &DeviceAddressDialog::check);
    connect(E_Port, &QLineEdit::textChanged, this, &DeviceAddressDialog::check);
    // The fields were filled before the signals were connected, so the first check has to be
    // called by hand.
    check();
}

// Nothing is stored: each call parses what the fields hold now.
std::optional<DeviceAddress> DeviceAddressDialog::address() const {
    return checkDeviceAddressInput(E_Host->text(), E_Port->text(), nullptr);
}

// One result drives both widgets, so the Ok button is disabled exactly while a reason is shown.
void DeviceAddressDialog::check() {
    QString problem;
    const bool valid = checkDeviceAddressInput(E_Host->text(), E_Port->text(), &problem).has_value();
    L_Problem->setText(problem);
    L_Problem->setVisible(!valid);
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(valid);
}

}  // namespace qal
