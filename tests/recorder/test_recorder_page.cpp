// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder page: its controls, and list and copy through its buttons against pocket-sim.

#include "app/main_window.h"
#include "display/display_page.h"
#include "firmware/download_page.h"
#include "memory/memory_page.h"
#include "receiver/receiver_page.h"
#include "link/device_link.h"
#include "recorder/fake_player.h"
#include "recorder/recorder_operations.h"
#include "recorder/recorder_page.h"
#include "recorder/recording_view.h"
#include "support/processes.h"
#include "support/shown_text.h"
#include "support/window_rig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtEndian>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace qal {
namespace {

// The window on its Recorder page over TCP to a pocket-sim of its own, connected when the
// simulator started; the copies go to a temporary folder, the sound nowhere.
struct PageRig : test::WindowRig {
    // The base class starts the simulator and opens the window first, so the folder, separator and
    // player are set on a page that already exists. The separator is pinned to a point because the
    // rate captions compared below are written with one.
    explicit PageRig(const QStringList& simArguments)
        : WindowRig(test::SimArguments{simArguments}, {.page = TFMain::kPageRecorder, .connect = true}) {
        window->TS_Recorder->setRecorderFolder(dir.path());
        window->TS_Recorder->recorder()->decimalSeparator = QStringLiteral(".");
        window->TS_Recorder->RV_Recording->setPlayer(new test::FakePlayer);
    }
    // Members of a derived struct are destroyed before those of its base, so without this reset
    // the temporary folder would be deleted while the window using it was still alive.
    ~PageRig() { window.reset(); }
    RecorderPageView& view() const { return *recorderPageView(window->TS_Recorder); }
    // Clicks `button` and waits until the job it started has ended and shown how.
    void run(QAbstractButton* button) {
        // The spy has to exist before the click, since a job that ends inside click() would emit
        // its signal unseen.
        QSignalSpy ended(&view(), &RecorderPageView::jobEnded);
        button->click();
        // QSignalSpy::wait() waits for a new emission. A job that is over by now, such as one
        // refused at once, would leave it waiting the full 20 seconds and then fail the test.
        if (view().busy()) {
            EXPECT_TRUE(ended.wait(20000));
        }
    }
    // Reads the first column from top to bottom. A cell without an item yields an empty string, so
    // an empty grid row still counts as one entry in the result.
    QStringList gridNames() const {
        QStringList names;
        for (int row = 0; row < window->TS_Recorder->SG_Files->rowCount(); ++row) {
            const auto* item = window->TS_Recorder->SG_Files->item(row, 0);
            names << (item ? item->text() : QString());
        }
        return names;
    }
    // A file that cannot be opened gives the same empty array as an empty file. A comparison with
    // this result therefore needs a size check beside it, or two missing files would pass as
    // equal.
    QByteArray readFile(const QString& name) const {
        QFile file(QDir(dir.path()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Hidden files are included so that a leftover temporary file in the folder shows up as an
    // extra entry. QDir sorts by name, which fixes the order the expected lists are written in.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    // What the work stream holds after a copy: the recording in its temporary file.
    QByteArray workRecording() const {
        // No recording at all gives an empty array. Otherwise the file is opened by name through a
        // second handle, which leaves the read position of the one the work stream holds
        // untouched.
        if (!window->work().WorkRecording) return {};
        QFile file(window->work().WorkRecording->fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

// Without the built-in recordings the grid rows are known: A is row 0, B row 1 and C row 2. B has
// its size and signal set explicitly because the list and copy test checks exact byte counts for
// it.
const QStringList kThree{QStringLiteral("--no-builtin-recordings"),
                         QStringLiteral("--add-recording"),
                         QStringLiteral("A"),
                         QStringLiteral("--add-recording"),
                         QStringLiteral("B,units=20,blocks=2,signal=zeros"),
                         QStringLiteral("--add-recording"),
                         QStringLiteral("C")};

// Checks the page as it stands before any job has run. Widgets are looked up by object name, so
// renaming one breaks this test even if the page looks the same.
TEST(RecorderPage, ControlsPlacesAndStart) {
    PageRig rig({});
    TFMain& w = *rig.window;
    // An empty caption stands for a widget that is neither a button nor a label; the loop leaves
    // its own caption empty for those, so the comparison holds for them too.
    struct Place {
        const char* name;
        QString caption;
    };
    // Layouts place the controls: the list on the left, the copy in the middle, the folder
    // choosers on the right.
    const Place places[] = {
        {"B_List", QStringLiteral("Load List")},
        {"SG_Files", {}},
        {"B_Files", QStringLiteral("Copy File")},
        {"PB_Files", {}},
        {"CB_Deco", QStringLiteral("Decompress to WAV")},
        {"L_Deco", QStringLiteral("Compression Rate:")},
        {"DCB_Rec", {}},
        {"DLB_RFile", {}},
        {"FLB_Files", {}},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.name);
        auto* widget = w.TS_Recorder->findChild<QWidget*>(QString::fromLatin1(p.name));
        // Ends the test here, since the casts below would turn a null pointer into an empty
        // caption and a missing list would then pass.
        ASSERT_NE(widget, nullptr);
        QString caption;
        if (auto* b = qobject_cast<QAbstractButton*>(widget)) caption = test::shownText(b->text());
        if (auto* l = qobject_cast<QLabel*>(widget)) caption = l->text();
        EXPECT_EQ(caption, p.caption);
    }
    EXPECT_EQ(w.PC_main->tabText(w.PC_main->indexOf(w.TS_Recorder)), QStringLiteral("Recorder"));
    EXPECT_TRUE(w.TS_Recorder->CB_Deco->isChecked());
    // The grid has one row even before a list is loaded, the same state an empty list leaves
    // behind in NoRecordingsLeaveOneEmptyRow.
    EXPECT_EQ(w.TS_Recorder->SG_Files->rowCount(), 1);
    EXPECT_EQ(w.TS_Recorder->SG_Files->columnCount(), 1);
    EXPECT_EQ(w.TS_Recorder->SG_Files->columnWidth(0), 157);
    EXPECT_EQ(w.TS_Recorder->SG_Files->rowHeight(0), 20);
    EXPECT_EQ(w.TS_Recorder->SG_Files->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(w.TS_Recorder->PB_Files->minimum(), 0);
    EXPECT_EQ(w.TS_Recorder->PB_Files->maximum(), 100);
    EXPECT_GE(w.TS_Recorder->DCB_Rec->count(), 1);
    EXPECT_EQ(w.TS_Recorder->recorderFolder(), QDir(rig.dir.path()).absolutePath());
}

TEST(RecorderPage, ListFillsTheGridAndACopyLandsInTheChosenFolder) {
    PageRig rig(kThree);
    ASSERT_TRUE(rig.sim->started());
    TFMain& w = *rig.window;
    bool buttonsOffDuringCopy = false;
    // The other pages cannot be chosen while a copy runs (leaving the page would end it).
    bool otherTabsOffDuringCopy = false;
    // Gives one entry for each tab other than the Recorder's. The caller asks whether the result
    // contains true, so a single tab left enabled is enough to fail the check.
    auto otherTabsEnabled = [&w] {
        QList<bool> enabled;
        for (int i = 0; i < w.PC_main->count(); ++i)
            if (w.PC_main->widget(i) != w.TS_Recorder) enabled << w.PC_main->isTabEnabled(i);
        return enabled;
    };
    // The bar emits this signal from inside the running copy, which is the only moment the locked
    // state can be seen. Both flags are overwritten at each change, so the values checked later
    // are those of the last change: the buttons and tabs must still be off when the bar takes its
    // final step.
    QObject::connect(w.TS_Recorder->PB_Files, &QProgressBar::valueChanged, [&] {
        buttonsOffDuringCopy = !w.TS_Recorder->B_List->isEnabled() && !w.TS_Recorder->B_Files->isEnabled();
        otherTabsOffDuringCopy = !otherTabsEnabled().contains(true);
    });

    rig.run(w.TS_Recorder->B_List);
    EXPECT_EQ(rig.dialogs.log, QStringList{QStringLiteral("information: List loaded successfully!")});
    EXPECT_EQ(rig.gridNames(), (QStringList{"A", "B", "C"}));

    // The current row picks the recording and also gives the file its number: row 1 copies B into
    // File1.WAV, whatever the recording is called.
    w.TS_Recorder->SG_Files->setCurrentCell(1, 0);
    rig.run(w.TS_Recorder->B_Files);
    EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("information: File loaded successfully!"));
    EXPECT_EQ(rig.files(), QStringList{QStringLiteral("File1.WAV")});
    EXPECT_TRUE(buttonsOffDuringCopy);
    EXPECT_TRUE(otherTabsOffDuringCopy);
    // Afterwards the shown pages can be chosen again; the hidden ones stay out of reach.
    for (int i = 0; i < w.PC_main->count(); ++i)
        EXPECT_EQ(w.PC_main->tabBar()->isTabEnabled(i), w.PC_main->isTabVisible(i))
            << w.PC_main->tabText(i).toStdString();
    // Shown later, a service page's controls are as they were before the copy.
    w.setServicePagesShown(true);
    EXPECT_TRUE(w.TS_Speicher->isEnabled());
    EXPECT_TRUE(w.TS_Speicher->B_Laden->isEnabled());
    EXPECT_TRUE(w.TS_Recorder->PB_Files->isTextVisible());
    EXPECT_TRUE(w.TS_Recorder->B_List->isEnabled() && w.TS_Recorder->B_Files->isEnabled());
    EXPECT_EQ(w.TS_Recorder->PB_Files->value(), 100);
    // The rate matches sample bytes divided by raw bytes, without the WAV header: 2 * 2592 = 5184,
    // and 5184 / 8192 = 0.6328, shown as 0.633. The raw copy further down compares 8192 with 8192
    // and so shows 1.000.
    EXPECT_EQ(w.TS_Recorder->L_Deco->text(), QStringLiteral("Compression Rate: 0.633"));
    // The stream is empty; the recording it holds is in a temporary file.
    EXPECT_TRUE(w.work().WorkStream.isEmpty());
    EXPECT_EQ(rig.workRecording(), rig.readFile(QStringLiteral("File1.WAV")));
    // The header's 44 bytes and 5184 bytes of samples make 5228. This also rules out that the
    // comparison above held only because both sides were empty.
    EXPECT_EQ(rig.workRecording().size(), 44 + 2 * 2592);

    // The file list shows the new file.
    auto* model = qobject_cast<QFileSystemModel*>(w.TS_Recorder->FLB_Files->model());
    ASSERT_NE(model, nullptr);
    // QFileSystemModel reads folders in a thread of its own, so the new row appears some time
    // after the copy has ended and has to be waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(w.TS_Recorder->FLB_Files->rootIndex()) == 1; }, 5000));
    EXPECT_EQ(model->fileName(model->index(0, 0, w.TS_Recorder->FLB_Files->rootIndex())), QStringLiteral("File1.WAV"));

    // A raw copy of the same row, then the list again from the start.
    w.TS_Recorder->CB_Deco->setChecked(false);
    rig.run(w.TS_Recorder->B_Files);
    // QFile::size() is 0 for a file that does not exist, so this one check covers both the name
    // and the length of the raw copy.
    EXPECT_EQ(QFile(QDir(rig.dir.path()).filePath(QStringLiteral("File1.HEX"))).size(), 8192);
    EXPECT_EQ(w.TS_Recorder->L_Deco->text(), QStringLiteral("Compression Rate: 1.000"));
    rig.run(w.TS_Recorder->B_List);
    EXPECT_EQ(rig.gridNames(), (QStringList{"A", "B", "C"}));
}

// With no list loaded and no cell chosen, the copy falls back to row 0 and names the file File0.
// The grid's text plays no part, as its one row is still empty.
TEST(RecorderPage, CopyBeforeAnyListTakesRowZero) {
    PageRig rig(kThree);
    ASSERT_TRUE(rig.sim->started());
    rig.run(rig.window->TS_Recorder->B_Files);
    EXPECT_EQ(rig.dialogs.log, QStringList{QStringLiteral("information: File loaded successfully!")});
    EXPECT_EQ(rig.files(), QStringList{QStringLiteral("File0.WAV")});
}

TEST(RecorderPage, NoRecordingsLeaveOneEmptyRow) {
    PageRig rig({QStringLiteral("--no-builtin-recordings")});
    ASSERT_TRUE(rig.sim->started());
    rig.run(rig.window->TS_Recorder->B_List);
    EXPECT_EQ(rig.dialogs.log, QStringList{QStringLiteral("information: List loaded successfully!")});
    EXPECT_EQ(rig.gridNames(), QStringList{QString()});
}

TEST(RecorderPage, PageSwitchedDuringACopyWritesNothing) {
    PageRig rig({QStringLiteral("--no-builtin-recordings"), QStringLiteral("--add-recording"),
                 QStringLiteral("Long,units=160")});
    ASSERT_TRUE(rig.sim->started());
    TFMain& w = *rig.window;
    // The file bears the name the copy would use, so the test can tell an untouched folder from
    // one where the old copy was overwritten or removed before the new one was complete.
    QFile existing(QDir(rig.dir.path()).filePath(QStringLiteral("File0.WAV")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier copy");
    // Closing flushes the text to disk, so the copy meets a finished file and the later read
    // starts at its beginning.
    existing.close();
    // While the copy runs: the job's own progress, block by block.
    QObject::connect(w.TS_Recorder->recorder(), &Operation::progressChanged, [&](int value, int) {
        // The page is left strictly between the start and the end of the job; at 0 or 100 the
        // switch could fall outside the transfer and prove nothing.
        if (value > 0 && value < 100) w.showVisiblePage(TFMain::kPageDownload);
    });
    rig.run(w.TS_Recorder->B_Files);
    // A copy cut off by leaving the page is reported with the same words as a silent device, even
    // though the simulator is still running here.
    EXPECT_EQ(rig.dialogs.log, QStringList{QStringLiteral("information: Error: QAL doesn't respond!")});
    EXPECT_EQ(rig.files(), QStringList{QStringLiteral("File0.WAV")});
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("earlier copy"));
}

// The device goes away in the middle of a copy: one box says so (the link's), no second one
// from the copy, and nothing is written.
TEST(RecorderPage, DeviceGoneDuringACopyIsToldOnce) {
    PageRig rig({QStringLiteral("--no-builtin-recordings"), QStringLiteral("--add-recording"),
                 QStringLiteral("Long,units=160")});
    ASSERT_TRUE(rig.sim->started());
    TFMain& w = *rig.window;
    bool killed = false;
    QObject::connect(w.TS_Recorder->recorder(), &Operation::progressChanged, [&](int value, int) {
        // The flag limits this to one kill, as further progress may be reported afterwards. It
        // also lets the test assert that the kill really came in mid-copy.
        if (value > 0 && value < 100 && !killed) {
            killed = true;
            rig.sim->kill();
        }
    });
    rig.run(w.TS_Recorder->B_Files);
    ASSERT_TRUE(killed);
    // Only the number of messages is checked, not the wording; the log is printed on failure to
    // show which box was the extra one.
    EXPECT_EQ(rig.dialogs.log.size(), 1) << rig.dialogs.log.join('\n').toStdString();
    EXPECT_TRUE(rig.files().isEmpty()) << rig.files().join(' ').toStdString();
    EXPECT_TRUE(w.L_StatusJob->text().isEmpty());
}

// The whole path of the folder the copies go to is shown, also after another was chosen.
TEST(RecorderPage, TheTargetFolderIsShownWhole) {
    PageRig rig({});
    TFMain& w = *rig.window;
    // The field shows native separators while recorderFolder() returns Qt's forward slashes, so
    // the expected text is converted first. On Windows C:/copies would be shown as C:\copies; on
    // Linux both are alike.
    EXPECT_EQ(w.TS_Recorder->E_Target->text(), QDir::toNativeSeparators(QDir(rig.dir.path()).absolutePath()));
    EXPECT_TRUE(w.TS_Recorder->E_Target->isReadOnly());
    QTemporaryDir other;
    auto* folders = qobject_cast<QFileSystemModel*>(w.TS_Recorder->DLB_RFile->model());
    ASSERT_NE(folders, nullptr);
    // Setting the current index from code is enough to change the target folder; no click or
    // activation is needed for the page to follow.
    w.TS_Recorder->DLB_RFile->setCurrentIndex(folders->index(other.path()));
    EXPECT_EQ(w.TS_Recorder->recorderFolder(), QDir(other.path()).absolutePath());
    EXPECT_EQ(w.TS_Recorder->E_Target->text(), QDir::toNativeSeparators(QDir(other.path()).absolutePath()));
}

TEST(RecorderPage, WithoutConnection) {
    PageRig rig({QStringLiteral("--port"), QStringLiteral("0")});
    // DrainAndClose() is a coroutine, and waitFor() runs the event loop until it has finished. The
    // link is therefore down before either button is clicked.
    QCoro::waitFor(rig.link->DrainAndClose());
    ASSERT_FALSE(rig.link->CB_WLAN());
    // Messages from connecting and closing are dropped, so the log compared below holds just what
    // the two buttons caused.
    rig.dialogs.log.clear();
    // A marker in the work stream: a successful copy leaves the stream empty, so finding the text
    // unchanged at the end shows that the refused jobs did not touch it.
    rig.window->work().WorkStream = "memory image";
    rig.run(rig.window->TS_Recorder->B_List);
    rig.run(rig.window->TS_Recorder->B_Files);
    EXPECT_EQ(rig.dialogs.log, (QStringList{QStringLiteral("information: No connection available!"),
                                            QStringLiteral("information: No connection available!")}));
    EXPECT_EQ(rig.window->work().WorkStream, QByteArray("memory image"));
}

// The view shows the copy as it comes, at the window's pace: the bar and the waveform change
// at most about 30 times a second, however fast the blocks come. The recording lasts several
// of the window's showings even on a fast machine.
TEST(RecorderPage, TheViewShowsACopyBlockByBlockAndThenWhole) {
    PageRig rig({QStringLiteral("--no-builtin-recordings"), QStringLiteral("--add-recording"),
                 QStringLiteral("Long,units=96000")});
    ASSERT_TRUE(rig.sim->started());
    TFMain& w = *rig.window;
    QList<int> shownBlocks;  // filled columns of the view at each step of the copy
    int blocks = 0;          // the job's own progress reports
    // Adds 1 for each report below 100 and 0 for the rest. This counts what the job says, while
    // the next connection counts what the bar shows; the test lives on the difference between the
    // two.
    QObject::connect(w.TS_Recorder->recorder(), &Operation::progressChanged,
                     [&](int value, int) { blocks += value < 100; });
    QObject::connect(w.TS_Recorder->PB_Files, &QProgressBar::valueChanged, [&](int value) {
        // The last step is left out so that the list describes the waveform only while it is still
        // growing.
        if (value == 100) return;
        int filled = 0;
        for (const WaveformColumn& column : w.TS_Recorder->RV_Recording->columns()) filled += column.filled;
        shownBlocks << filled;
    });
    QElapsedTimer clock;
    clock.start();
    rig.run(w.TS_Recorder->B_Files);
    const qint64 elapsed = clock.elapsed();
    ASSERT_EQ(rig.dialogs.log, QStringList{QStringLiteral("information: File loaded successfully!")});
    // With fewer than five steps, the order and growth checks below would say little about a
    // gradual display.
    ASSERT_GE(shownBlocks.size(), 5) << elapsed << " ms";
    // Equal neighbours count as sorted, so a step that fills no new column is allowed but one that
    // loses columns is not. The next check then demands real growth between the first and last
    // step.
    EXPECT_TRUE(std::is_sorted(shownBlocks.begin(), shownBlocks.end()));
    EXPECT_GT(shownBlocks.last(), shownBlocks.first());
    EXPECT_GE(blocks, 5900);
    // The limit follows the time actually taken, so a slow machine does not fail it. With an
    // interval of 33 ms, for example, a copy of 1000 ms could show 1000 / 33 + 2 = 32 steps; the 2
    // makes room for the rounded division and the steps at either end.
    EXPECT_LE(shownBlocks.size(), elapsed / RecorderPageView::kFlushInterval_ms + 2) << elapsed << " ms";

    // The overview of the whole recording is completed after the copy has ended, so the checks on
    // it have to wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.TS_Recorder->RV_Recording->overviewComplete(); }, 20000));
    EXPECT_EQ(w.TS_Recorder->RV_Recording->name(), QStringLiteral("File0.WAV"));
    // A frame takes 6 bytes once the 44-byte header is taken off; recording B with its 5184 sample
    // bytes would have 864 frames.
    EXPECT_EQ(w.TS_Recorder->RV_Recording->frames(), std::uint64_t(rig.workRecording().size() - 44) / 6);
    EXPECT_EQ(w.TS_Recorder->RV_Recording->columns().size(), RecordingView::kColumns);
    EXPECT_TRUE(w.TS_Recorder->RV_Recording->canPlay());
}

// A number that changes does not lay the page out again: the rate caption keeps its width.
TEST(RecorderPage, TheRateCaptionKeepsItsWidth) {
    PageRig rig({});
    TFMain& w = *rig.window;
    for (const QString& text : {QStringLiteral("Compression Rate: 0.633"), QStringLiteral("Compression Rate: 12.345"),
                                QStringLiteral("Compression Rate: -")}) {
        w.TS_Recorder->L_Deco->setText(text);
        // Equal minimum and maximum widths mean a fixed width, so the layout has no reason to move
        // when the text changes. The check after it makes sure that this width still holds the
        // whole text.
        EXPECT_EQ(w.TS_Recorder->L_Deco->minimumWidth(), w.TS_Recorder->L_Deco->maximumWidth());
        EXPECT_GE(w.TS_Recorder->L_Deco->width(), w.TS_Recorder->L_Deco->fontMetrics().horizontalAdvance(text))
            << text.toStdString();
    }
}

TEST(RecorderPage, TheFlacChoiceWritesAFileTheReferenceToolsRead) {
    PageRig rig(kThree);
    ASSERT_TRUE(rig.sim->started());
    TFMain& w = *rig.window;
    // FLAC is offered only together with decompression: unticking CB_Deco disables CB_Flac, so it
    // has to be ticked again before FLAC can be chosen.
    w.TS_Recorder->CB_Deco->setChecked(false);
    EXPECT_FALSE(w.TS_Recorder->CB_Flac->isEnabled());
    w.TS_Recorder->CB_Deco->setChecked(true);
    ASSERT_TRUE(w.TS_Recorder->CB_Flac->isEnabled());
    w.TS_Recorder->CB_Flac->setChecked(true);
    rig.run(w.TS_Recorder->B_List);
    w.TS_Recorder->SG_Files->setCurrentCell(0, 0);
    rig.run(w.TS_Recorder->B_Files);
    EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("information: File loaded successfully!"));
    // Only the FLAC file may be in the folder; the WAV it is made from stays in the work stream's
    // temporary file.
    ASSERT_EQ(rig.files(), QStringList{QStringLiteral("File0.FLAC")});
    const QString path = QDir(rig.dir.path()).filePath(QStringLiteral("File0.FLAC"));
    // The work stream's recording is the WAV: the view shows it.
    ASSERT_TRUE(rig.workRecording().startsWith("RIFF"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.TS_Recorder->RV_Recording->overviewComplete(); }, 20000));
    EXPECT_EQ(w.TS_Recorder->RV_Recording->name(), QStringLiteral("File0.FLAC"));

    const QString flac = QStandardPaths::findExecutable(QStringLiteral("flac"));
    const QString metaflac = QStandardPaths::findExecutable(QStringLiteral("metaflac"));
    // The page's own behaviour has been checked by now. Only the comparison with the external
    // tools is skipped where they are missing.
    if (flac.isEmpty() || metaflac.isEmpty()) GTEST_SKIP() << "flac is not installed";
    // Runs a tool to its end and returns its standard output. A timeout or a nonzero exit code is
    // recorded as a failure, with the tool's error text as the message.
    auto run = [](const QString& tool, const QStringList& arguments) {
        QProcess process;
        process.start(tool, arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    };
    run(flac, {QStringLiteral("-t"), QStringLiteral("-s"), path});
    // The samples decoded by the reference tool are the WAV's.
    const QByteArray samples = run(
        flac, {QStringLiteral("-d"), QStringLiteral("-s"), QStringLiteral("-c"), QStringLiteral("--force-raw-format"),
               QStringLiteral("--endian=little"), QStringLiteral("--sign=signed"), path});
    EXPECT_EQ(samples, rig.workRecording().mid(44));
    // The title tag carries the recording's name from the list, A for row 0, and not the file
    // name. trimmed() removes the line end that metaflac prints.
    EXPECT_EQ(run(metaflac, {QStringLiteral("--show-tag=TITLE"), path}).trimmed(), QByteArray("TITLE=A"));
}

// The copy's route is taken when it starts: changing the choices while it runs changes
// neither the file's name nor what goes into it.
TEST(RecorderPage, ChoicesChangedDuringACopyDoNotChangeItsFile) {
    // The first two flags are set before the copy and decompressMidway during it. In each case it
    // is the opposite of decompress, so a copy that read the box late would take another route and
    // miss the expected file name.
    struct Case {
        const char* name;
        bool decompress;
        bool flac;
        bool decompressMidway;
        QString file;
    };
    const Case cases[] = {
        {"FLAC, then WAV unticked", true, true, false, QStringLiteral("File0.FLAC")},
        {"WAV, then unticked", true, false, false, QStringLiteral("File0.WAV")},
        {"raw, then WAV ticked", false, false, true, QStringLiteral("File0.HEX")},
    };
    constexpr int kUnits = 160;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a window, simulator and folder of its own. All three copy row 0, and a
        // file left by an earlier case would upset the check for a single file.
        PageRig rig({QStringLiteral("--no-builtin-recordings"), QStringLiteral("--add-recording"),
                     QStringLiteral("Long,units=%1").arg(kUnits)});
        ASSERT_TRUE(rig.sim->started());
        TFMain& w = *rig.window;
        w.TS_Recorder->CB_Deco->setChecked(c.decompress);
        w.TS_Recorder->CB_Flac->setChecked(c.flac);
        bool changed = false;
        QObject::connect(w.TS_Recorder->recorder(), &Operation::progressChanged, [&](int value, int) {
            // Acts once, on the first report that lies inside the transfer.
            if (changed || value <= 0 || value >= 100) return;
            w.TS_Recorder->CB_Deco->setChecked(c.decompressMidway);
            changed = true;
        });
        rig.run(w.TS_Recorder->B_Files);
        // Without this the test could pass although the choice had never been changed during the
        // copy.
        EXPECT_TRUE(changed);
        EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("information: File loaded successfully!"));
        ASSERT_EQ(rig.files(), QStringList{c.file});
        QFile file(QDir(rig.dir.path()).filePath(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (c.flac) {
            EXPECT_TRUE(bytes.startsWith("fLaC"));
        } else if (c.decompress) {
            // A whole WAV file: its header completed for the samples that follow it.
            ASSERT_GT(bytes.size(), 44);
            EXPECT_TRUE(bytes.startsWith("RIFF"));
            auto u32 = [&bytes](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
            // The size at offset 4 leaves out the first 8 bytes of a RIFF file, and the one at
            // offset 40 counts the samples after the 44-byte header. Both depend on the final
            // length, so a header left as it was at the start of the copy would fail here.
            EXPECT_EQ(u32(4), quint32(bytes.size() - 8));
            EXPECT_EQ(u32(40), quint32(bytes.size() - 44));
        } else {
            // For 160 units that is 160 * 256 = 40960 bytes, with no header added.
            EXPECT_EQ(bytes.size(), kUnits * 256);  // as the device sent it
        }
        EXPECT_EQ(w.TS_Recorder->RV_Recording->name(), c.file);
    }
}

TEST(RecorderPage, OpenRecordingShowsAWavOrAHexCopyAndSaysWhyNot) {
    PageRig rig(kThree);
    ASSERT_TRUE(rig.sim->started());
    TFMain& w = *rig.window;
    rig.run(w.TS_Recorder->B_Files);
    // The frame count is taken from the WAV copy before the raw copy runs. Both files hold the
    // same recording, so each must show this number when opened.
    const std::uint64_t frames = std::uint64_t(rig.workRecording().size() - 44) / 6;
    w.TS_Recorder->CB_Deco->setChecked(false);
    rig.run(w.TS_Recorder->B_Files);
    ASSERT_EQ(rig.files(), (QStringList{QStringLiteral("File0.HEX"), QStringLiteral("File0.WAV")}));
    rig.dialogs.log.clear();

    // The raw copy just made is read with the format the device gave it.
    w.TS_Recorder->RV_Recording->setHexFormat(0x03);
    // The answer is queued before the click because the click opens the file dialog, which takes
    // its answer from this list.
    rig.dialogs.fileAnswers.push_back(QDir(rig.dir.path()).filePath(QStringLiteral("File0.HEX")));
    w.TS_Recorder->B_OpenRec->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.TS_Recorder->RV_Recording->overviewComplete(); }, 20000));
    EXPECT_EQ(w.TS_Recorder->RV_Recording->name(), QStringLiteral("File0.HEX"));
    EXPECT_EQ(w.TS_Recorder->RV_Recording->frames(), frames);
    EXPECT_EQ(w.TS_Recorder->RV_Recording->sampleRate(), 40960u);
    // The dialog must start in the folder the copies go to.
    EXPECT_EQ(rig.dialogs.fileSettings.last().folder, w.TS_Recorder->recorderFolder());

    rig.dialogs.fileAnswers.push_back(QDir(rig.dir.path()).filePath(QStringLiteral("File0.WAV")));
    w.TS_Recorder->B_OpenRec->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.TS_Recorder->RV_Recording->overviewComplete(); }, 20000));
    EXPECT_EQ(w.TS_Recorder->RV_Recording->name(), QStringLiteral("File0.WAV"));
    EXPECT_EQ(w.TS_Recorder->RV_Recording->frames(), frames);

    // An empty file is enough, as it is the name's ending that the message speaks of.
    QFile other(QDir(rig.dir.path()).filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    rig.dialogs.fileAnswers.push_back(other.fileName());
    w.TS_Recorder->B_OpenRec->click();
    // No wait is needed here: the refusal is shown before click() returns.
    ASSERT_EQ(rig.dialogs.log.size(), 4);  // three file dialogs and the message
    EXPECT_TRUE(rig.dialogs.log.last().contains(QStringLiteral("only .WAV, .FLAC and .HEX recordings")));
    // A refused file leaves the recording opened before it in the view.
    EXPECT_EQ(w.TS_Recorder->RV_Recording->name(), QStringLiteral("File0.WAV"));
}

}  // namespace
}  // namespace qal
