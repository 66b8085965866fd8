// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/page_host.h"

#include "link/device_link.h"

#include <QApplication>
#include <QFileInfo>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

namespace qal {

PageHost::PageHost(DeviceLink& link, Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_link(link), m_dialogs(dialogs) {
    OD_App = {QStringLiteral("*.QSW"), PageHost::tr("Pocket Software *.QSW|*.QSW|LAN Driver *.BIN|*.BIN")};
    SD_Datei = {QStringLiteral("*.BMP"), QStringLiteral("Bitmap *.BMP|*.BMP|Speicherplatz-Datei *.Mem|*.Mem")};
    // Each new text relayouts the status bar: at most one a frame.
    m_jobTextPace = new ScreenPace(
        [this] {
            if (m_runningJob.isEmpty()) return false;
            return showJobText(m_pendingJobText);
        },
        this);
}

void PageHost::setPages(QTabWidget* pages) { m_pages = pages; }

bool PageHost::isShown(const QWidget* page) const { return m_pages && m_pages->currentWidget() == page; }

void PageHost::keepPage(const QWidget* page, bool locked) {
    if (!m_pages) return;
    for (int i = 0; i < m_pages->count(); ++i) {
        if (m_pages->widget(i) == page) continue;
        // The tab widget's own switch disables the page's controls with its tab; the tab bar's
        // switch only the tab, which a hidden page keeps off.
        m_pages->setTabEnabled(i, !locked);
        if (!locked && !m_pages->isTabVisible(i)) m_pages->tabBar()->setTabEnabled(i, false);
    }
}

void PageHost::lockPages(bool locked) {
    if (m_pages) m_pages->setEnabled(!locked);
}

void PageHost::bindJob(Operation& job, std::function<QString()> name, bool captions) {
    auto shown = [this] {
        QString text = m_runningJob;
        if (!text.isEmpty()) text[0] = text[0].toUpper();
        return text;
    };
    connect(&job, &Operation::busyChanged, this, [this, name, shown](bool busy) {
        m_runningJob = busy ? name() : QString();
        m_jobTextPace->drop();
        setJobText(shown());
    });
    connect(&job, &Operation::finished, this, &PageHost::jobFinished);
    if (!captions) return;
    connect(&job, &Operation::captionChanged, this, [this, shown](const QString& caption) {
        if (m_runningJob.isEmpty()) return;
        const QString text = caption.trimmed();
        postJobText(text.isEmpty() ? shown() : QStringLiteral("%1: %2").arg(shown(), text));
    });
}

void PageHost::setJobText(const QString& text) {
    m_jobText = text;
    emit jobTextChanged(text);
}

void PageHost::postJobText(const QString& text) {
    m_pendingJobText = text;
    m_jobTextPace->changed();
}

bool PageHost::showJobText(const QString& text) {
    if (text == m_jobText) return false;
    setJobText(text);
    return true;
}

void PageHost::showJobResult(const QString& text) {
    if (m_closing) return;  // not after a close that ended the job
    m_dialogs.information(text);
}

void PageHost::showJobResult(const OperationOutcome& outcome) {
    // Not twice: the link has shown its own message for a connection that went away; and a
    // job the user cancelled needs none.
    if (connectionGone(outcome.kind) || outcome.kind == EndKind::Cancelled) return;
    showJobResult(outcome.text);
}

std::optional<QString> PageHost::chooseFile(FileUse use, const FileDialogSettings& settings, bool save) {
    static const char* const keys[] = {"folders/firmware", "folders/memoryOpen", "folders/bitmap",
                                       "folders/memorySave"};
    const QString key = QString::fromLatin1(keys[static_cast<int>(use)]);
    QSettings stored;
    FileDialogSettings shown = settings;
    shown.folder = stored.value(key).toString();
    auto path = save ? m_dialogs.saveFile(shown) : m_dialogs.openFile(shown);
    if (path) stored.setValue(key, QFileInfo(*path).absolutePath());
    return path;
}

JobScope::JobScope(PageHost& host) : m_host(host), m_owner(!host.m_jobRunning) {
    if (!m_owner) return;
    m_host.m_jobRunning = true;
    m_window = m_host.m_pages ? m_host.m_pages->window() : nullptr;
    m_starter = QApplication::focusWidget();
    if (!m_window || !m_starter || m_starter->window() != m_window) {
        m_starter.clear();
        return;
    }
    m_watch = QObject::connect(qApp, &QApplication::focusChanged, m_window, [this](QWidget* from, QWidget* to) {
        if (!m_starter) return;
        // Handed on by a control the job disabled.
        if (from && !from->isEnabled() && (from == m_starter || from == m_handedTo)) {
            m_handedTo = to;
            return;
        }
        // A dialog of the job, and the way back from it, are not the user's choice.
        if (!to || to->window() != m_window || to == m_starter || to == m_handedTo) return;
        m_starter.clear();  // the user chose another control
    });
}

JobScope::~JobScope() {
    if (!m_owner) return;
    m_host.m_jobRunning = false;
    QObject::disconnect(m_watch);
    if (!m_starter) return;
    QWidget* now = QApplication::focusWidget();
    if (now != m_handedTo && now != nullptr) return;
    // The starter may be enabled again only after the job's end: it gets the focus then.
    QTimer::singleShot(0, m_starter, [starter = m_starter] {
        if (starter && starter->isEnabled() && starter->isVisible()) starter->setFocus(Qt::OtherFocusReason);
    });
}

}  // namespace qal
