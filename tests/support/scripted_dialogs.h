// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialogs answered by the test: every call is logged as "kind: text", answers come from
// queues (a question with no answer queued is answered No, a file dialog is cancelled).

#include "app/dialogs.h"

#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QStringList>

#include <deque>

namespace qal::test {

class ScriptedDialogs final : public Dialogs {
public:
    QStringList log;
    std::deque<bool> yesNoAnswers;
    std::deque<std::optional<QString>> fileAnswers;
    std::deque<std::optional<QColor>> colourAnswers;
    QList<FileDialogSettings> fileSettings;  // the settings each file dialog was shown with
    QStringList details;                     // the detail text of each box that had one
    std::deque<std::optional<DeviceAddress>> addressAnswers;
    QList<DeviceAddress> addressesShown;  // the address each address dialog started with
    // How long a question or a modal dialog stays open before it is answered: a modal loop of
    // its own runs meanwhile, as it does for a person reading it (0: answered at once).
    int heldOpen_ms = 0;

    void information(const QString& text) override { log << QStringLiteral("information: ") + text; }
    void informationWithDetail(const QString& text, const QString& detail) override {
        log << QStringLiteral("information: ") + text;
        details << detail;
    }
    bool askYesNo(const QString& text) override {
        log << QStringLiteral("question: ") + text;
        holdOpen();
        return take(yesNoAnswers, false);
    }
    void confirmOk(const QString& text) override { log << QStringLiteral("confirm: ") + text; }
    std::optional<QString> openFile(const FileDialogSettings& settings) override {
        log << QStringLiteral("open: ") + settings.filter;
        fileSettings << settings;
        return take(fileAnswers, std::optional<QString>{});
    }
    std::optional<QString> saveFile(const FileDialogSettings& settings) override {
        log << QStringLiteral("save: ") + settings.filter;
        fileSettings << settings;
        return take(fileAnswers, std::optional<QString>{});
    }
    std::optional<QColor> chooseColour(const QColor&) override {
        log << QStringLiteral("colour");
        return take(colourAnswers, std::optional<QColor>{});
    }
    std::optional<DeviceAddress> chooseDeviceAddress(const DeviceAddress& current) override {
        log << QStringLiteral("address: ") + current.toString();
        addressesShown << current;
        return take(addressAnswers, std::optional<DeviceAddress>{});
    }
    int showModal(QDialog& dialog) override {
        log << QStringLiteral("modal: ") + dialog.objectName();
        holdOpen();
        return QDialog::Accepted;
    }

private:
    void holdOpen() const {
        if (heldOpen_ms <= 0) return;
        QEventLoop open;  // what a dialog's exec() runs
        QTimer::singleShot(heldOpen_ms, &open, &QEventLoop::quit);
        open.exec();
    }

    // GCC 12 reports a false "maybe uninitialized" for a moved-from std::optional<QString>.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    template <typename T>
    static T take(std::deque<T>& queue, const T& fallback) {
        if (queue.empty()) return fallback;
        T value(std::move(queue.front()));
        queue.pop_front();
        return value;
    }
#pragma GCC diagnostic pop
};

}  // namespace qal::test
