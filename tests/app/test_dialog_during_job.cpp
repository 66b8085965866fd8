// SPDX-License-Identifier: GPL-3.0-or-later
// A modal dialog opened in the middle of any device job and held open longer than the link's
// time-out holds nothing up: the job goes on while the dialog is open and ends as it ends
// without one, with the same bytes on the wire, the same messages and the same files. The
// dialogs are those a person meets: Help > Info, the close question answered No, and a
// message box. Each run has its own pocket-sim on loopback, which logs what it receives.

#include "app/main_window.h"
#include "display/display_page.h"
#include "firmware/download_page.h"
#include "memory/memory_page.h"
#include "recorder/recorder_page.h"
#include "support/processes.h"
#include "support/wait_until.h"
#include "support/window_rig.h"

#include <QAction>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace qal {
namespace {

constexpr int kTimeout_ms = 120;
constexpr int kHeldOpen_ms = 5 * kTimeout_ms / 2;

enum class Dialog { None, Info, CloseAnsweredNo, MessageBox };

const char* nameOf(Dialog dialog) {
    switch (dialog) {
    case Dialog::None: return "none";
    case Dialog::Info: return "Help > Info";
    case Dialog::CloseAnsweredNo: return "close question answered No";
    case Dialog::MessageBox: return "message box";
    }
    return "?";
}

QByteArray firmwareFile(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = char(i * 7 + 3);
    return bytes;
}

QByteArray memoryImage() {
    QByteArray image(63 * 256, '\0');
    for (qsizetype i = 0; i < image.size(); ++i) image[i] = char(i * 13 + 1);
    return image;
}

// Everything the device received, in order, from its --log lines ("rx 11 02 ...").
QByteArray received(const QByteArray& log) {
    static const QRegularExpression rx(QStringLiteral("rx ([0-9a-f ]+)"));
    QByteArray bytes;
    for (const QByteArray& line : log.split('\n')) {
        const auto match = rx.match(QString::fromLatin1(line));
        if (match.hasMatch()) bytes += QByteArray::fromHex(match.captured(1).toLatin1().replace(' ', ""));
    }
    return bytes;
}

// Opens `dialog` in the window and holds it open for kHeldOpen_ms, as a person reading it
// would; returns when it is closed (the close question is answered No).
void holdOpen(Dialog dialog, test::WindowRig& rig) {
    TFMain& w = *rig.window;
    rig.dialogs.heldOpen_ms = kHeldOpen_ms;
    switch (dialog) {
    case Dialog::Info: w.MI_Info->trigger(); break;
    case Dialog::CloseAnsweredNo:
        rig.dialogs.yesNoAnswers.push_back(false);
        w.close();
        break;
    case Dialog::MessageBox: {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Note"), QStringLiteral("held open"));
        QTimer::singleShot(kHeldOpen_ms, &box, &QDialog::accept);
        box.exec();
        break;
    }
    case Dialog::None: break;
    }
    rig.dialogs.heldOpen_ms = 0;
}

struct Job {
    const char* name;
    QStringList simArguments;
    // Readies the window (connected); the job is then started by `start`.
    std::function<void(test::WindowRig&, const QString& folder)> prepare;
    std::function<void(TFMain&)> start;
    // Whether the job has gone far enough for the dialog ("in the middle").
    std::function<bool(test::WindowRig&)> underway;
    // What the page shows of the job's end beside its messages (empty: nothing more).
    std::function<QString(TFMain&)> shown = [](TFMain&) { return QString(); };
};

struct JobRun {
    bool openedWhileRunning = false;
    bool ended = false;
    QByteArray wire;
    QStringList messages;  // the dialogs' log from the job's start, without the dialog the test opened
    QString shown;
    QByteArray file;  // what the job wrote, where it writes a file
};

JobRun runJob(const Job& job, Dialog dialog) {
    QStringList arguments = {QStringLiteral("--log")};
    arguments << job.simArguments;
    test::SimProcess sim(arguments);
    JobRun run;
    if (!sim.started()) return run;
    QTemporaryDir folder;
    test::WindowRig rig(sim.port(), kTimeout_ms);
    TFMain& w = *rig.window;
    w.show();
    job.prepare(rig, folder.path());
    if (!rig.link->CB_WLAN()) return run;
    const QByteArray before = received(sim.log());

    bool opened = false;
    QTimer watch;  // the dialog opens from the event loop, as a person's click does
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (opened || dialog == Dialog::None || !w.jobRunning() || !job.underway(rig)) return;
        opened = true;
        watch.stop();
        run.openedWhileRunning = true;
        holdOpen(dialog, rig);
    });
    watch.start();
    const qsizetype logged = rig.dialogs.log.size();
    job.start(w);
    run.ended = test::waitUntil(20000, [&] { return !w.jobRunning() && (dialog == Dialog::None || opened); });
    watch.stop();
    EXPECT_TRUE(w.isVisible());                 // the close answered No kept the window
    test::waitUntil(50, [] { return false; });  // the last answers are in the device's log
    run.wire = received(sim.log()).mid(before.size());
    static const QRegularExpression ownDialog(QStringLiteral("^(modal: DLG_Info|question: A .* is running\\..*)$"));
    for (const QString& entry : rig.dialogs.log.mid(logged))
        if (!ownDialog.match(entry).hasMatch()) run.messages << entry;
    run.shown = job.shown(w);
    const QStringList files = QDir(folder.path()).entryList({QStringLiteral("File*")}, QDir::Files);
    if (!files.isEmpty()) {
        QFile file(QDir(folder.path()).filePath(files.first()));
        if (file.open(QIODevice::ReadOnly)) run.file = file.readAll();
    }
    return run;
}

TEST(DialogDuringJob, HeldOpenLongerThanTheTimeOutTheJobGoesOnAndEndsAsWithoutIt) {
    const auto always = [](test::WindowRig&) { return true; };
    const auto slotBytes = [](TFMain& w) { return w.TS_Speicher->L_SBytes->text(); };
    const auto updatePrepare = [](test::WindowRig& rig, const QString& folder) {
        rig.startUp();
        const QString path = QDir(folder).filePath(QStringLiteral("POCKET_119.QSW"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(firmwareFile(400000));
        file.close();
        rig.dialogs.fileAnswers.push_back(path);
        rig.window->MI_OeffnenClick();
        rig.window->TS_Download->RB_Pocket->setChecked(true);
    };
    const Job jobs[] = {
        {"firmware update, while the device clears its memory",
         {QStringLiteral("--clear-ms"), QStringLiteral("450")},
         updatePrepare,
         [](TFMain& w) { w.TS_Download->B_StartClick(); },
         always},
        {"firmware update, between blocks",
         {QStringLiteral("--clear-ms"), QStringLiteral("0")},
         updatePrepare,
         [](TFMain& w) { w.TS_Download->B_StartClick(); },
         [](test::WindowRig& rig) { return rig.window->TS_Download->PB_Sent->value() > 0; }},
        {"display scan",
         {QStringLiteral("--scan-delay"), QStringLiteral("1")},
         [](test::WindowRig& rig, const QString&) {
             rig.connect();
             rig.window->showVisiblePage(TFMain::kPageDisplay);
             rig.window->TS_Dispcpy->SE_B->setValue(200);
         },
         [](TFMain& w) { w.TS_Dispcpy->B_DispcpyClick(); },
         [](test::WindowRig& rig) { return rig.window->TS_Dispcpy->PB_Scan->value() > 0; }},
        {"recording list",
         {},
         [](test::WindowRig& rig, const QString&) {
             rig.connect();
             rig.window->showVisiblePage(TFMain::kPageRecorder);
         },
         [](TFMain& w) { w.TS_Recorder->B_ListClick(); },
         always},
        {"recording copy",
         {QStringLiteral("--no-builtin-recordings"), QStringLiteral("--add-recording"),
          QStringLiteral("Long,blocks=300")},
         [](test::WindowRig& rig, const QString& folder) {
             rig.connect();
             rig.window->showVisiblePage(TFMain::kPageRecorder);
             rig.window->TS_Recorder->setRecorderFolder(folder);
         },
         [](TFMain& w) { w.TS_Recorder->B_FilesClick(); },
         always},
        {"slot read",
         {},
         [](test::WindowRig& rig, const QString&) { rig.connect(); },
         [](TFMain& w) { w.TS_Speicher->B_LadenClick(); },
         always,
         slotBytes},
        {"slot write",
         {},
         [](test::WindowRig& rig, const QString&) {
             rig.connect();
             rig.window->work().WorkStream = memoryImage();
         },
         [](TFMain& w) { w.TS_Speicher->B_SpeichernClick(); },
         always,
         slotBytes},
        {"slot clear",
         {},
         [](test::WindowRig& rig, const QString&) {
             rig.connect();
             rig.dialogs.yesNoAnswers.push_back(true);  // the clear's own question
         },
         [](TFMain& w) { w.TS_Speicher->B_LoeschenClick(); },
         always,
         slotBytes},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.name);
        const JobRun plain = runJob(job, Dialog::None);
        ASSERT_TRUE(plain.ended);
        ASSERT_FALSE(plain.wire.isEmpty());
        ASSERT_FALSE(plain.messages.isEmpty() && plain.shown.isEmpty());  // the job's own result
        for (const Dialog dialog : {Dialog::Info, Dialog::CloseAnsweredNo, Dialog::MessageBox}) {
            SCOPED_TRACE(nameOf(dialog));
            const JobRun held = runJob(job, dialog);
            EXPECT_TRUE(held.openedWhileRunning);
            EXPECT_TRUE(held.ended);
            EXPECT_EQ(held.messages.join('\n').toStdString(), plain.messages.join('\n').toStdString());
            EXPECT_EQ(held.shown.toStdString(), plain.shown.toStdString());
            EXPECT_EQ(held.wire.size(), plain.wire.size());
            EXPECT_TRUE(held.wire == plain.wire) << "the device received other bytes";
            EXPECT_TRUE(held.file == plain.file) << "the job wrote another file";
        }
    }
}

// Live runs until it is stopped: through each dialog it goes on drawing frames, shows nothing,
// and then stops as Stop ends it, the device told to stop sending.
TEST(DialogDuringJob, LiveGoesOnThroughEachDialogAndStopsAfterwards) {
    for (const Dialog dialog : {Dialog::Info, Dialog::CloseAnsweredNo, Dialog::MessageBox}) {
        SCOPED_TRACE(nameOf(dialog));
        test::SimProcess sim({QStringLiteral("--log"), QStringLiteral("--scan-delay"), QStringLiteral("1")});
        ASSERT_TRUE(sim.started());
        test::WindowRig rig(sim.port(), kTimeout_ms);
        TFMain& w = *rig.window;
        w.show();
        rig.connect();
        w.showVisiblePage(TFMain::kPageDisplay);
        w.TS_Dispcpy->SE_B->setValue(20);
        w.TS_Dispcpy->B_Live->setChecked(true);
        ASSERT_TRUE(test::waitUntil(5000, [&] { return w.TS_Dispcpy->liveFrames() >= 2; }));

        int framesWhileOpen = -1;
        const int before = w.TS_Dispcpy->liveFrames();
        QTimer::singleShot(kHeldOpen_ms / 2, &w, [&] { framesWhileOpen = w.TS_Dispcpy->liveFrames(); });
        holdOpen(dialog, rig);
        EXPECT_GT(framesWhileOpen, before);  // frames came while the dialog was open
        EXPECT_TRUE(w.TS_Dispcpy->liveRunning());
        EXPECT_TRUE(w.isVisible());
        const int after = w.TS_Dispcpy->liveFrames();
        EXPECT_TRUE(test::waitUntil(5000, [&] { return w.TS_Dispcpy->liveFrames() > after; }));

        w.TS_Dispcpy->B_Live->setChecked(false);
        EXPECT_TRUE(test::waitUntil(5000, [&] { return !w.TS_Dispcpy->liveRunning() && !w.jobRunning(); }));
        EXPECT_TRUE(test::waitUntil(2000, [&] { return sim.log().contains("scan ended (cancelled)"); }));
        static const QRegularExpression ownDialog(QStringLiteral("^(modal: DLG_Info|question: A .* is running\\..*)$"));
        for (const QString& entry : rig.dialogs.log)
            EXPECT_TRUE(ownDialog.match(entry).hasMatch()) << entry.toStdString();
    }
}

}  // namespace
}  // namespace qal
