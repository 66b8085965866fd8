#pragma once
// Dialogs answered by the test: every call is logged as "kind: text", answers come from
// queues (a question with no answer queued is answered No, a file dialog is cancelled).

#include "app/dialogs.h"

#include <QDialog>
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

    void information(const QString& text) override { log << QStringLiteral("information: ") + text; }
    bool askYesNo(const QString& text) override {
        log << QStringLiteral("question: ") + text;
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
    int showModal(QDialog& dialog) override {
        log << QStringLiteral("modal: ") + dialog.objectName();
        return QDialog::Accepted;
    }

private:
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
