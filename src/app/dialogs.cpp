// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs.h"

#include "app/address_dialog.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace qal {

// Puts the window's questions to the user through Qt's standard dialogs and hands the answers back
// as plain values. The two file dialogs take the same route: qtFileFilter() rewrites the filter
// for Qt, suffixOf() prepares the default extension, and the dialog runs until the user answers. A
// cancelled choice of file, colour or address comes back as std::nullopt, so callers test for a
// value and not for an empty one. Each dialog blocks its caller while it is open and sits over the
// parent last set.
QString qtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Takes description and pattern in pairs. A last description without a pattern is dropped, and
    // an empty filter gives an empty result.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Each pattern also in upper and lower case: a dialog that matches case-sensitively
        // must still show "X.QSW" and "x.qsw" under "*.Qsw".
        QStringList patterns;
        // "*.Qsw;*.bin" becomes "*.Qsw *.QSW *.qsw *.bin *.BIN"; the lower-case form of "*.bin" is
        // already listed and not repeated.
        for (const QString& pattern : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            for (const QString& variant : {pattern, pattern.toUpper(), pattern.toLower()})
                if (!patterns.contains(variant)) patterns << variant;
        entries << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns.join(QLatin1Char(' ')));
    }
    return entries.join(QStringLiteral(";;"));
}

namespace {
QString appTitle() { return QStringLiteral("qal-pocket"); }
// Reduces "*.QSW" to "QSW", the bare form for QFileDialog's default suffix.
QString suffixOf(const QString& defaultExtension) {
    QString suffix = defaultExtension;
    suffix.remove(QLatin1Char('*'));
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    return suffix;
}
}  // namespace

void QtDialogs::information(const QString& text) {
    QMessageBox::information(m_parent, appTitle(), text, QMessageBox::Ok);
}

void QtDialogs::informationWithDetail(const QString& text, const QString& detail) {
    // Built by hand because the static QMessageBox::information() takes no detailed text.
    QMessageBox box(QMessageBox::Information, appTitle(), text, QMessageBox::Ok, m_parent);
    box.setDetailedText(detail);
    box.exec();
}

bool QtDialogs::askYesNo(const QString& text) {
    // No is the default button, so pressing Enter without reading does not confirm.
    return QMessageBox::question(m_parent, appTitle(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void QtDialogs::confirmOk(const QString& text) {
    QMessageBox box(QMessageBox::Question, appTitle(), text, QMessageBox::Ok, m_parent);
    box.exec();
}

std::optional<QString> QtDialogs::openFile(const FileDialogSettings& settings) {
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Limits the choice to a single existing file, which is why taking the first selected file is
    // enough.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(qtFileFilter(settings.filter));
    dialog.setDefaultSuffix(suffixOf(settings.defaultExtension));
    if (!settings.folder.isEmpty()) dialog.setDirectory(settings.folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> QtDialogs::saveFile(const FileDialogSettings& settings) {
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // a file of that name is replaced without asking
    dialog.setNameFilter(qtFileFilter(settings.filter));
    // Completes a name typed without an extension: with "*.QSW", "list" is returned as "list.QSW".
    dialog.setDefaultSuffix(suffixOf(settings.defaultExtension));
    if (!settings.folder.isEmpty()) dialog.setDirectory(settings.folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QColor> QtDialogs::chooseColour(const QColor& initial) {
    const QColor colour = QColorDialog::getColor(initial, m_parent);
    // QColorDialog reports a cancel as an invalid colour.
    if (!colour.isValid()) return std::nullopt;
    return colour;
}

int QtDialogs::showModal(QDialog& dialog) { return dialog.exec(); }

std::optional<DeviceAddress> QtDialogs::chooseDeviceAddress(const DeviceAddress& current) {
    DeviceAddressDialog dialog(current, m_parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.address();
}

}  // namespace qal
