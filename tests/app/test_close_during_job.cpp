// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the window while a device job runs: the close asks first, naming the job; No keeps
// everything running, also when the question stays open longer than the time-out; Yes ends
// the job, shows no box after it, and the event loop ends. Help > Info held open during a
// job does not end it either.

#include "app/main_window.h"
#include "display/display_page.h"
#include "firmware/download_page.h"
#include "memory/memory_page.h"
#include "receiver/receiver_page.h"
#include "recorder/recorder_page.h"
#include "link/device_link.h"
#include "support/processes.h"
#include "support/wait_until.h"
#include "support/window_rig.h"

#include <QApplication>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <functional>

namespace qal {
namespace {

// The window over TCP to a pocket-sim of its own, not yet connected; recordings go to a
// temporary folder.
struct CloseRig : test::WindowRig {
    explicit CloseRig(const QStringList& simArguments) : WindowRig(test::SimArguments{simArguments}) {
        window->TS_Recorder->setRecorderFolder(dir.path());
    }
    ~CloseRig() { window.reset(); }
    static constexpr int kTimeout_ms = kShortTimeout_ms;
    // Runs the application's event loop with `start` as its first event, and closes the window
    // (answering `answer`) as soon as `job` runs and `underway` holds. True when the event loop
    // ended by itself.
    bool runAndClose(
        const std::function<void()>& start, const QString& job, bool answer,
        const std::function<bool()>& underway = [] { return true; }) {
        window->show();
        bool asked = false;
        bool started = false;
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!asked && window->runningJob() == job && underway()) {
                asked = true;
                dialogs.yesNoAnswers.push_back(answer);
                window->close();
                return;
            }
            // After a No the job ends by itself; the window then goes as usual.
            if (asked && started && !window->jobRunning() && window->isVisible()) {
                watch.stop();
                window->close();
            }
        });
        bool timedOut = false;
        QTimer::singleShot(0, window.get(), [&] {
            watch.start();
            start();
            started = true;
        });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&] {
            timedOut = true;
            QApplication::exit(1);
        });
        limit.start(30000);
        QApplication::exec();
        return !timedOut && asked;
    }
    QString write(const QString& name, const QByteArray& contents) const {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(contents);
        return path;
    }
    // The entries logged after the close question.
    QStringList afterQuestion(const QString& job) const {
        const int at = dialogs.log.indexOf(QStringLiteral("question: A %1 is running. Stop it and close?").arg(job));
        return at < 0 ? QStringList{QStringLiteral("no question")} : dialogs.log.mid(at + 1);
    }

    QTemporaryDir dir;
};

// The bytes step by 7 and wrap at 256: 3, 10, 17 and so on up to 255 at index 36, then 6.
// Neighbouring bytes therefore differ, and the pattern repeats after 256 bytes.
QByteArray firmwareFile(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = char(i * 7 + 3);
    return bytes;
}

TEST(CloseDuringJob, YesEndsTheJobAndTheEventLoop) {
    struct Case {
        const char* name;
        const char* job;
        QStringList simArguments;
        std::function<void(CloseRig&)> prepare;
        std::function<void(TFMain&)> start;
        // Whether the job has gone far enough for the close (as soon as it runs: null).
        std::function<bool(CloseRig&)> underway;
    };
    const auto update = [](CloseRig& rig) {
        rig.window->FormCreate();
        test::waitUntil(5000, [&] { return rig.window->startUpDone(); });
        rig.dialogs.fileAnswers.push_back(rig.write(QStringLiteral("POCKET_119.QSW"), firmwareFile(200000)));
        rig.window->MI_OeffnenClick();
        rig.window->TS_Download->RB_Pocket->setChecked(true);
    };
    const auto connected = [](CloseRig& rig) { QCoro::waitFor(rig.link->OpenConnection()); };
    const Case cases[] = {
        {"firmware update, while the device clears",
         "firmware update",
         {QStringLiteral("--clear-ms"), QStringLiteral("300")},
         update,
         [](TFMain& w) { w.TS_Download->B_StartClick(); },
         nullptr},
        {"firmware update, between blocks",
         "firmware update",
         {QStringLiteral("--clear-ms"), QStringLiteral("0")},
         update,
         [](TFMain& w) { w.TS_Download->B_StartClick(); },
         [](CloseRig& rig) { return rig.link->framesDecoded() > 40; }},
        {"display scan",
         "display scan",
         {QStringLiteral("--scan-delay"), QStringLiteral("20")},
         [](CloseRig& rig) {
             QCoro::waitFor(rig.link->OpenConnection());
             rig.window->showVisiblePage(TFMain::kPageDisplay);
         },
         [](TFMain& w) { w.TS_Dispcpy->B_DispcpyClick(); },
         nullptr},
        {"Live",
         "live display scan",
         {QStringLiteral("--scan-delay"), QStringLiteral("1")},
         [](CloseRig& rig) {
             QCoro::waitFor(rig.link->OpenConnection());
             rig.window->showVisiblePage(TFMain::kPageDisplay);
         },
         [](TFMain& w) { w.TS_Dispcpy->B_Live->click(); },
         [](CloseRig& rig) { return rig.link->framesDecoded() > 20; }},
        {"recording list",
         "recording list",
         {},
         [](CloseRig& rig) {
             QCoro::waitFor(rig.link->OpenConnection());
             rig.window->showVisiblePage(TFMain::kPageRecorder);
         },
         [](TFMain& w) { w.TS_Recorder->B_ListClick(); },
         nullptr},
        {"recording copy",
         "recording copy",
         {},
         [](CloseRig& rig) {
             QCoro::waitFor(rig.link->OpenConnection());
             rig.window->showVisiblePage(TFMain::kPageRecorder);
         },
         [](TFMain& w) { w.TS_Recorder->B_FilesClick(); },
         nullptr},
        {"slot read", "slot transfer", {}, connected, [](TFMain& w) { w.TS_Speicher->B_LadenClick(); }, nullptr},
        {"slot write",
         "slot transfer",
         {},
         [](CloseRig& rig) {
             QCoro::waitFor(rig.link->OpenConnection());
             rig.window->work().WorkStream = QByteArray(63 * 256, '\x05');
         },
         [](TFMain& w) { w.TS_Speicher->B_SpeichernClick(); },
         nullptr},
        {"slot clear",
         "slot transfer",
         {},
         [](CloseRig& rig) {
             QCoro::waitFor(rig.link->OpenConnection());
             rig.dialogs.yesNoAnswers.push_back(true);  // the clear's own question
         },
         [](TFMain& w) { w.TS_Speicher->B_LoeschenClick(); },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString job = QString::fromLatin1(c.job);
        CloseRig rig(c.simArguments);
        ASSERT_TRUE(rig.sim->started());
        c.prepare(rig);
        ASSERT_TRUE(rig.link->CB_WLAN());
        TFMain& w = *rig.window;
        const auto underway = [&] { return !c.underway || c.underway(rig); };
        EXPECT_TRUE(rig.runAndClose([&] { c.start(w); }, job, true, underway));
        EXPECT_TRUE(rig.afterQuestion(job).isEmpty()) << rig.dialogs.log.join('\n').toStdString();
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(w.runningJob().isEmpty());
        EXPECT_FALSE(rig.link->OperationActive());
        EXPECT_FALSE(rig.link->CB_WLAN());
        // A scan is told to stop, as its Stop button tells it.
        if (job.contains(QLatin1String("scan"))) {
            EXPECT_TRUE(test::waitUntil(2000, [&] { return rig.sim->log().contains("scan ended (cancelled)"); }))
                << rig.sim->log().toStdString();
        }
    }
}

TEST(CloseDuringJob, NoKeepsTheJobRunningToItsEndThoughTheQuestionStaysOpen) {
    // The question stays open three time-outs long: the job goes on meanwhile and ends as it
    // would have without it.
    struct Case {
        const char* job;
        std::function<void(CloseRig&)> prepare;
        std::function<void(TFMain&)> start;
        QString result;
    };
    const Case cases[] = {
        {"display scan",
         [](CloseRig& rig) {
             rig.window->showVisiblePage(TFMain::kPageDisplay);
             rig.window->TS_Dispcpy->SE_B->setValue(200);
         },
         [](TFMain& w) { w.TS_Dispcpy->B_DispcpyClick(); }, QStringLiteral("information: All data received!")},
        {"recording copy", [](CloseRig& rig) { rig.window->showVisiblePage(TFMain::kPageRecorder); },
         [](TFMain& w) { w.TS_Recorder->B_FilesClick(); }, QStringLiteral("information: File loaded successfully!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        CloseRig rig({QStringLiteral("--scan-delay"), QStringLiteral("1")});
        ASSERT_TRUE(rig.sim->started());
        QCoro::waitFor(rig.link->OpenConnection());
        c.prepare(rig);
        rig.dialogs.heldOpen_ms = 3 * CloseRig::kTimeout_ms;
        TFMain& w = *rig.window;
        EXPECT_TRUE(rig.runAndClose([&] { c.start(w); }, QString::fromLatin1(c.job), false));
        // The job went on to its end and showed its result; then the window closed as usual.
        EXPECT_EQ(rig.afterQuestion(QString::fromLatin1(c.job)), QStringList{c.result})
            << rig.dialogs.log.join('\n').toStdString();
    }
}

TEST(CloseDuringJob, HelpInfoHeldOpenDuringAScanDoesNotEndIt) {
    CloseRig rig({QStringLiteral("--scan-delay"), QStringLiteral("1")});
    ASSERT_TRUE(rig.sim->started());
    QCoro::waitFor(rig.link->OpenConnection());
    TFMain& w = *rig.window;
    w.showVisiblePage(TFMain::kPageDisplay);
    rig.dialogs.heldOpen_ms = 3 * CloseRig::kTimeout_ms;
    w.TS_Dispcpy->B_DispcpyClick();
    QTimer::singleShot(20, &w, [&] { w.MI_Info->trigger(); });
    EXPECT_TRUE(test::waitUntil(30000, [&] { return !w.jobRunning(); }));
    EXPECT_EQ(rig.dialogs.log,
              (QStringList{QStringLiteral("modal: DLG_Info"), QStringLiteral("information: All data received!")}));
    EXPECT_EQ(w.TS_Dispcpy->PB_Scan->value(), w.TS_Dispcpy->PB_Scan->maximum());
}

}  // namespace
}  // namespace qal
