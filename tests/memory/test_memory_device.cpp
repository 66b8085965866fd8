// SPDX-License-Identifier: GPL-3.0-or-later
// The memory slot jobs against pocket-sim on loopback: the page's buttons and the
// `qal-pocket memory` command.

#include "app/main_window.h"
#include "display/display_page.h"
#include "firmware/download_page.h"
#include "receiver/receiver_page.h"
#include "recorder/recorder_page.h"
#include "link/device_link.h"
#include "memory/memory_page.h"
#include "memory/slot_grid.h"
#include "memory/slot_operations.h"
#include "support/processes.h"
#include "support/test_files.h"
// g++ 12 sees the scripted answers' std::optional<QString> as maybe uninitialised (a false
// positive of its inliner); the header is shared, so the warning is silenced here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "support/scripted_dialogs.h"
#pragma GCC diagnostic pop
#include "support/window_rig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace qal {
namespace {

using test::CliResult;
using test::runCli;
using test::SimProcess;

// The bounds on elapsed time in the page tests are built from this value, so a change here moves
// them all.
constexpr int kTimeout_ms = 300;  // the tests' time-out: a silent slot costs this much

// A window connected to pocket-sim.
struct DeviceRig : test::WindowRig {
    // Connects while it is built, so the simulator must be listening already. The tests declare
    // their SimProcess first, which also means that the rig is destroyed before the process it
    // talks to.
    explicit DeviceRig(quint16 port)
        : WindowRig(port, test::WindowOptions{.timeout_ms = kTimeout_ms, .connect = true}) {}
    TFMain& w() { return *window; }
    // Runs a slot job of the page (a click, or its handler) to its end.
    void run(const std::function<void()>& start) {
        MemoryPageView& view = *memoryPageView(window->TS_Speicher);
        // The spy has to exist before start(), or it could miss the signal of a job that ends
        // while start() still runs. The wait is entered just for a job that is still busy: a start
        // that was refused or is already over would otherwise sit out the 20 seconds and fail.
        QSignalSpy ended(&view, &MemoryPageView::jobEnded);
        start();
        if (view.busy()) {
            EXPECT_TRUE(ended.wait(20000));
        }
    }
    // The row is the slot number, counted from 1. Column 1 holds the station's name and column 3
    // its mode.
    QString cell(int column, int row) { return window->TS_Speicher->SG_SpeicherCells->cell(column, row); }
    // Gives an empty text unless the list holds exactly one entry, so a comparison also fails when
    // a job adds its line to an older one instead of replacing it.
    QString source() {
        return window->TS_Speicher->LB_Speicher->count() == 1 ? window->TS_Speicher->LB_Speicher->item(0)->text()
                                                              : QString();
    }
};

QByteArray patternImage() {
    QByteArray image(qsizetype(kMemoryImageSize), '\0');
    // Byte k of slot n is (k * 31 + n - 1) & 0xFF. Slot 1 starts with 0, slot 2 with 1 and slot 10
    // with 9, so no two records are equal and a record that lands in another slot's place is
    // noticed.
    for (qsizetype i = 0; i < image.size(); ++i) image[i] = char((i * 31 + i / 256) & 0xFF);
    return image;
}

// Slots count from 1: slot 5 is bytes 1024 to 1279. For an image that ends earlier mid() returns
// fewer bytes, so comparing with a whole record fails rather than reading past the end.
QByteArray record(const QByteArray& image, int slot) { return image.mid((slot - 1) * 256, 256); }

using test::readFile;
using test::writeFile;

QStringList simArgs(const QStringList& extra = {}) { return extra; }

// ---- the page --------------------------------------------------------------------------------

TEST(MemoryPageOnDevice, ReadFillsTheImageAndEveryRow) {
    SimProcess sim(simArgs());
    ASSERT_TRUE(sim.started());
    DeviceRig rig(sim.port());
    ASSERT_TRUE(rig.link->CB_WLAN());
    // click() does nothing on a disabled button, so this also needs the page to have enabled it
    // after connecting. Tests that call the B_...Click handlers directly do not depend on that.
    rig.run([&] { rig.w().TS_Speicher->B_Laden->click(); });

    TFMain& w = rig.w();
    EXPECT_TRUE(rig.dialogs.log.isEmpty()) << rig.dialogs.log.join('\n').toStdString();
    // 63 slots of 256 bytes. This is an ASSERT because the record comparisons further down rely on
    // a whole image.
    ASSERT_EQ(w.work().WorkStream.size(), 16128);
    EXPECT_EQ(w.TS_Speicher->L_SBytes->text(), QStringLiteral("16128  OK!"));
    EXPECT_EQ(rig.source(), QStringLiteral("Read from QAL71!"));
    EXPECT_TRUE(w.TS_Speicher->B_Laden->isEnabled());
    EXPECT_TRUE(w.TS_Speicher->B_Speichern->isEnabled());
    // The named stations in their rows and places; every row is filled.
    EXPECT_EQ(rig.cell(1, 1), QStringLiteral("DCF77"));
    EXPECT_EQ(rig.cell(1, 5), QStringLiteral("Weather Fax 13882"));
    EXPECT_EQ(rig.cell(1, 13), QStringLiteral("Köln Funk 6m"));
    // The name lies 18 bytes into the record and is 17 characters long, which puts it at byte 1024
    // + 18 = 1042 of the image.
    EXPECT_EQ(record(w.work().WorkStream, 5).mid(18, 17), QByteArray("Weather Fax 13882"));
    EXPECT_EQ(rig.cell(3, 8), QStringLiteral("CW"));
    // An empty slot gets a text in column 2 as well: slot 63 is all zeros, as the next line shows,
    // and its cell must still be filled.
    for (int n = 1; n <= 63; ++n) ASSERT_FALSE(rig.cell(2, n).isEmpty()) << n;
    EXPECT_EQ(record(w.work().WorkStream, 63), QByteArray(256, '\0'));
}

TEST(MemoryPageOnDevice, ReadGoesOnPastSlotsWithoutAValidReply) {
    SimProcess sim(simArgs({QStringLiteral("--memory-no-reply"), QStringLiteral("5"),
                            QStringLiteral("--memory-short-reply"), QStringLiteral("9")}));
    ASSERT_TRUE(sim.started());
    DeviceRig rig(sim.port());
    TFMain& w = rig.w();
    // 0xEE differs from the zeros of an empty slot, so bytes the read left alone can be told from
    // bytes it wrote.
    const QByteArray before(16128, '\xEE');
    w.work().WorkStream = before;
    w.TS_Speicher->SG_SpeicherCells->setCell(1, 5, QStringLiteral("earlier"));

    QElapsedTimer clock;
    clock.start();
    rig.run([&] { w.TS_Speicher->B_Laden->click(); });
    // The silent slot must have been waited for: with the allowance of 10 ms, anything from 290 ms
    // on passes.
    EXPECT_GE(clock.elapsed(), kTimeout_ms - 10);  // a time-out for the silent slot

    // The silent slot keeps its bytes. The 256-byte reply gives the record's first 248 bytes;
    // that slot's last 8 bytes stay as they were.
    EXPECT_EQ(rig.dialogs.log, QStringList{QStringLiteral("information: No valid reply for slot(s) 5. These slots "
                                                          "keep what the memory image held before.")});
    EXPECT_EQ(record(w.work().WorkStream, 5), record(before, 5));
    EXPECT_EQ(rig.cell(1, 5), QStringLiteral("earlier"));
    // The reply's code word and slot number take 8 of its 256 bytes, which leaves 248 for the
    // record. The last 8 bytes of slot 9 must therefore still be 0xEE.
    EXPECT_EQ(record(w.work().WorkStream, 9).right(8), record(before, 9).right(8));
    EXPECT_NE(record(w.work().WorkStream, 9).left(248), record(before, 9).left(248));
    // The slots after them land in their own places.
    EXPECT_EQ(rig.cell(1, 8), QStringLiteral("20m CW"));
    EXPECT_EQ(rig.cell(1, 13), QStringLiteral("Köln Funk 6m"));
    // These slots are empty in the device. Zeros where 0xEE stood prove that they were read, and
    // slots 4, 6 and 10 also that the two faulty replies did not spill into a neighbour.
    for (int slot : {4, 6, 10, 63}) EXPECT_EQ(record(w.work().WorkStream, slot), QByteArray(256, '\0')) << slot;
    // Not the success texts: the read names how far it came.
    EXPECT_EQ(w.TS_Speicher->L_SBytes->text(), QStringLiteral("15872"));
    // Slot 9 counts as read although its reply was short; just the silent slot 5 is missing. That
    // makes 62 slots, and 62 * 256 is the 15872 above.
    EXPECT_EQ(rig.source(), QStringLiteral("Read from QAL71: 62 of 63 slots"));
}

TEST(MemoryPageOnDevice, WriteStopsAtTheSlotTheDeviceRefuses) {
    SimProcess sim(simArgs({QStringLiteral("--memory-refuse"), QStringLiteral("10")}));
    ASSERT_TRUE(sim.started());
    DeviceRig rig(sim.port());
    TFMain& w = rig.w();
    const QByteArray image = patternImage();
    w.work().WorkStream = image;
    rig.run([&] { w.TS_Speicher->B_SpeichernClick(); });
    EXPECT_EQ(rig.dialogs.log, QStringList{QStringLiteral("information: Error on saving!")});
    // Nine acknowledged slots of 256 bytes. The refused tenth is not counted.
    EXPECT_EQ(w.TS_Speicher->L_SBytes->text(), QStringLiteral("2304"));
    EXPECT_TRUE(w.TS_Speicher->B_Laden->isEnabled());
    EXPECT_TRUE(w.TS_Speicher->B_Speichern->isEnabled());

    // Read back: slots 1 to 9 hold the image's records, slot 13 still its station.
    rig.dialogs.log.clear();
    // Emptied first, so that what is compared afterwards came from the device and not from the
    // image just written.
    w.work().WorkStream.clear();
    rig.run([&] { w.TS_Speicher->B_LadenClick(); });
    for (int slot = 1; slot <= 9; ++slot) EXPECT_EQ(record(w.work().WorkStream, slot), record(image, slot)) << slot;
    EXPECT_EQ(rig.cell(1, 13), QStringLiteral("Köln Funk 6m"));
    // Slot 11 was empty before the job. Had the write gone on past the refusal, it would now start
    // with the pattern's byte 10.
    EXPECT_EQ(record(w.work().WorkStream, 11), QByteArray(256, '\0'));
}

// A file that covers slot 1 and part of slot 2 is not written: the device keeps every slot.
TEST(MemoryPageOnDevice, ShortFileIsNotWrittenAndTheDeviceKeepsItsSlots) {
    SimProcess sim(simArgs());
    ASSERT_TRUE(sim.started());
    DeviceRig rig(sim.port());
    TFMain& w = rig.w();
    rig.run([&] { w.TS_Speicher->B_LadenClick(); });
    // Taken from the device and not from a constant, so the comparison at the end holds whatever
    // stations the simulator starts with.
    const QByteArray before = w.work().WorkStream;
    QByteArray part(300, '\x21');  // slot 1 whole, 44 bytes of slot 2
    w.work().WorkStream = part;
    rig.run([&] { w.TS_Speicher->B_SpeichernClick(); });
    ASSERT_EQ(rig.dialogs.log.size(), 1);
    // 300 / 256 gives one whole slot; the 44 bytes left over do not count as one. The message
    // names both numbers.
    EXPECT_TRUE(rig.dialogs.log[0].contains(QStringLiteral("holds 300 bytes, 1 whole slots of 63")))
        << rig.dialogs.log[0].toStdString();
    EXPECT_EQ(w.work().WorkStream, part);  // the refused write does not change the image

    w.work().WorkStream.clear();
    rig.run([&] { w.TS_Speicher->B_LadenClick(); });
    // Not even slot 1, which the short image covered completely, may have changed: the size is
    // judged before the first slot is sent.
    EXPECT_EQ(w.work().WorkStream, before);
}

TEST(MemoryPageOnDevice, ClearEmptiesEverySlotButNotTheImage) {
    SimProcess sim(simArgs());
    ASSERT_TRUE(sim.started());
    DeviceRig rig(sim.port());
    TFMain& w = rig.w();
    rig.run([&] { w.TS_Speicher->B_LadenClick(); });
    const QByteArray image = w.work().WorkStream;
    // The answer must be queued before the handler runs, because the question is asked from within
    // it.
    rig.dialogs.yesNoAnswers.push_back(true);
    rig.run([&] { w.TS_Speicher->B_LoeschenClick(); });
    EXPECT_EQ(rig.dialogs.log, QStringList{QStringLiteral("question: Wirklich alle Speicherplätze im QAL71 löschen?")});
    // A clear counts its bytes as a write does, 63 * 256 for all slots, and ends with the same
    // text.
    EXPECT_EQ(w.TS_Speicher->L_SBytes->text(), QStringLiteral("16128  OK!"));
    // The clear works on the device alone. The image in the window survives it and could be
    // written back.
    EXPECT_EQ(w.work().WorkStream, image);
    EXPECT_EQ(rig.cell(1, 5), QStringLiteral("Weather Fax 13882"));

    rig.run([&] { w.TS_Speicher->B_LadenClick(); });
    // The second read is what shows the effect: the same page now fetches zeros for all 63 slots.
    EXPECT_EQ(w.work().WorkStream, QByteArray(16128, '\0'));
}

// During a write or clear only the acknowledgement takes a slot: a slot record in its place
// ends the job at that slot, and nothing it carries reaches the image or the grid.
TEST(MemoryPageOnDevice, SlotRecordInPlaceOfTheAcknowledgementEndsTheJob) {
    // The simulator answers the job for slot 10 with a slot record instead of a status. The option
    // stays in force for both jobs of this test, the write and the clear.
    SimProcess sim(simArgs({QStringLiteral("--memory-ack-record"), QStringLiteral("10")}));
    ASSERT_TRUE(sim.started());
    DeviceRig rig(sim.port());
    TFMain& w = rig.w();
    const QByteArray image = patternImage();
    w.work().WorkStream = image;
    rig.run([&] { w.TS_Speicher->B_SpeichernClick(); });
    EXPECT_EQ(rig.dialogs.log, QStringList{QStringLiteral("information: Error on saving!")});
    // Slots 1 to 9 were acknowledged, 9 * 256 bytes. The record that came for slot 10 does not
    // count as success.
    EXPECT_EQ(w.TS_Speicher->L_SBytes->text(), QStringLiteral("2304"));
    EXPECT_EQ(w.work().WorkStream, image);
    // The image was set directly and no read has filled the grid, so a text in this row could have
    // come just from the stray record.
    EXPECT_TRUE(rig.cell(1, 10).isEmpty());
    EXPECT_TRUE(w.TS_Speicher->B_Laden->isEnabled());
    EXPECT_TRUE(w.TS_Speicher->B_Speichern->isEnabled());

    rig.dialogs.log.clear();
    // The clear runs after the failed write and stops at the same slot. Its failure text differs
    // from the write's, so the two jobs can be told apart in the log.
    rig.dialogs.yesNoAnswers.push_back(true);
    rig.run([&] { w.TS_Speicher->B_LoeschenClick(); });
    EXPECT_EQ(rig.dialogs.log, (QStringList{QStringLiteral("question: Wirklich alle Speicherplätze im QAL71 löschen?"),
                                            QStringLiteral("information: Fehler beim Speichern!")}));
    EXPECT_EQ(w.work().WorkStream, image);

    // Slots 1 to 9 were cleared, slot 10 holds its station still: it took neither job.
    rig.dialogs.log.clear();
    w.work().WorkStream.clear();
    rig.run([&] { w.TS_Speicher->B_LadenClick(); });
    for (int slot = 1; slot <= 9; ++slot) EXPECT_EQ(record(w.work().WorkStream, slot), QByteArray(256, '\0')) << slot;
    // Slot 10 must not hold the pattern's record: the write that was answered with a record left
    // it as it was.
    EXPECT_NE(record(w.work().WorkStream, 10), record(image, 10));
    EXPECT_EQ(rig.cell(1, 13), QStringLiteral("Köln Funk 6m"));
}

TEST(MemoryPageOnDevice, ReadEndsAfterTwoSlotsInARowTimeOut) {
    SimProcess sim(simArgs({QStringLiteral("--memory-stop-at"), QStringLiteral("6")}));
    ASSERT_TRUE(sim.started());
    DeviceRig rig(sim.port());
    TFMain& w = rig.w();
    QElapsedTimer clock;
    clock.start();
    rig.run([&] { w.TS_Speicher->B_Laden->click(); });
    // Two time-outs of 300 ms, less 20 ms of allowance. A single silent slot is passed over, as
    // with slot 5 in the earlier test; the second in a row ends the read.
    EXPECT_GE(clock.elapsed(), 2 * kTimeout_ms - 20);  // slots 6 and 7
    // Slots 6 to 63 are 58 slots, which at 300 ms each would take more than 17 seconds.
    EXPECT_LT(clock.elapsed(), 4 * kTimeout_ms);       // not a time-out for every slot left
    EXPECT_EQ(rig.dialogs.log, QStringList{QStringLiteral("information: Timeout: Device doesn't respond!")});
    EXPECT_EQ(rig.dialogs.details, QStringList{QStringLiteral("5 of 63 slots were read.")});
    // The five slots before the silence, 5 * 256 bytes. They stay in the image and in the grid
    // although the job failed.
    EXPECT_EQ(w.TS_Speicher->L_SBytes->text(), QStringLiteral("1280"));
    EXPECT_EQ(rig.cell(1, 5), QStringLiteral("Weather Fax 13882"));
    EXPECT_TRUE(w.TS_Speicher->B_Laden->isEnabled());
    EXPECT_TRUE(w.TS_Speicher->B_Speichern->isEnabled());
}

// The device resetting the connection ends the job at once, says why, and the job's own
// ending stays (its message, the controls, the image untouched by a write).
TEST(MemoryPageOnDevice, DroppedConnectionEndsTheJobAtOnce) {
    const QString lost = QStringLiteral("information: QAL doesn't respond to WLAN!");
    {
        // The reset comes at the sixth slot, so five were read: 1280 bytes. The block ends the rig
        // and the simulator before the next pair starts.
        SimProcess sim(simArgs({QStringLiteral("--fault"), QStringLiteral("reset-at=6")}));
        ASSERT_TRUE(sim.started());
        DeviceRig rig(sim.port());
        TFMain& w = rig.w();
        QElapsedTimer clock;
        clock.start();
        rig.run([&] { w.TS_Speicher->B_Laden->click(); });
        // Less than one time-out: the loss of the connection must end the job by itself, without
        // the timer.
        EXPECT_LT(clock.elapsed(), kTimeout_ms);
        EXPECT_EQ(rig.dialogs.log, QStringList{lost});
        ASSERT_EQ(rig.dialogs.details.size(), 1);
        EXPECT_TRUE(rig.dialogs.details[0].startsWith(QStringLiteral("The device closed or reset the connection.\n")))
            << rig.dialogs.details[0].toStdString();
        EXPECT_EQ(w.TS_Speicher->L_SBytes->text(), QStringLiteral("1280"));
        EXPECT_TRUE(w.TS_Speicher->B_Laden->isEnabled());
        EXPECT_TRUE(w.TS_Speicher->B_Speichern->isEnabled());
    }
    {
        // Here the reset meets the fourth slot of a write, so three are acknowledged: 3 * 256 =
        // 768 bytes.
        SimProcess sim(simArgs({QStringLiteral("--fault"), QStringLiteral("reset-at=4")}));
        ASSERT_TRUE(sim.started());
        DeviceRig rig(sim.port());
        TFMain& w = rig.w();
        const QByteArray image = patternImage();
        w.work().WorkStream = image;
        QElapsedTimer clock;
        clock.start();
        rig.run([&] { w.TS_Speicher->B_SpeichernClick(); });
        EXPECT_LT(clock.elapsed(), kTimeout_ms);
        // The order matters: first the link reports the lost connection, then the write adds its
        // own failure text. The read above has no text of its own to add.
        EXPECT_EQ(rig.dialogs.log, (QStringList{lost, QStringLiteral("information: Error on saving!")}));
        EXPECT_EQ(w.TS_Speicher->L_SBytes->text(), QStringLiteral("768"));
        EXPECT_EQ(w.work().WorkStream, image);
        EXPECT_TRUE(w.TS_Speicher->B_Speichern->isEnabled());
    }
}

// ---- the command line ---------------------------------------------------------------------------

CliResult memory(const SimProcess& sim, const QStringList& arguments) {
    // The shortest time-out the command line takes: a silent slot costs a second, not three.
    return runCli(QStringList{QStringLiteral("--device"), sim.device(), QStringLiteral("--timeout"),
                              QStringLiteral("1000"), QStringLiteral("memory")} +
                  arguments);
}

TEST(MemoryCommand, BackUpRestoreAndClear) {
    QTemporaryDir dir;
    // One simulator serves all the commands of this test and keeps its slots between them, so each
    // step builds on what the one before left in the device.
    SimProcess sim(simArgs());
    ASSERT_TRUE(sim.started());
    const QString backup = dir.filePath(QStringLiteral("backup.Mem"));
    auto result = memory(sim, {QStringLiteral("read"), QStringLiteral("-o"), backup});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("Read from QAL71!\n"));
    const QByteArray original = readFile(backup);
    // Must be a whole image, since the last step writes this file back and the write command
    // refuses any other size.
    ASSERT_EQ(original.size(), 16128);
    EXPECT_EQ(record(original, 5).mid(18, 17), QByteArray("Weather Fax 13882"));

    const QString pattern = dir.filePath(QStringLiteral("pattern.Mem"));
    ASSERT_TRUE(writeFile(pattern, patternImage()));
    result = memory(sim, {QStringLiteral("write"), pattern});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("16128  OK!\n"));

    const QString again = dir.filePath(QStringLiteral("again.Mem"));
    result = memory(sim, {QStringLiteral("read"), QStringLiteral("--output"), again});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The pattern went from a file to the device and back to another file. Its records all differ,
    // so equality also proves that the slots kept their order.
    EXPECT_EQ(readFile(again), patternImage());

    // Without --yes and without a terminal to ask on, nothing is cleared.
    result = memory(sim, {QStringLiteral("clear")});
    // Refusing to clear is a failure with code 1, not a usage error with code 2, because the
    // command line itself was valid.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Nothing cleared."))) << result.err.toStdString();
    result = memory(sim, {QStringLiteral("read"), QStringLiteral("-o"), again});
    EXPECT_EQ(readFile(again), patternImage());

    result = memory(sim, {QStringLiteral("clear"), QStringLiteral("--yes")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("16128  OK!\n"));
    result = memory(sim, {QStringLiteral("read"), QStringLiteral("-o"), again});
    EXPECT_EQ(readFile(again), QByteArray(16128, '\0'));

    // The backup restores the device as it was.
    result = memory(sim, {QStringLiteral("write"), backup});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    result = memory(sim, {QStringLiteral("read"), QStringLiteral("-o"), again});
    // Compared with the first backup and not with known stations: what counts is that write undoes
    // the clear byte for byte.
    EXPECT_EQ(readFile(again), original);
}

TEST(MemoryCommand, RefusalsWriteNoFileAndNameTheSlot) {
    QTemporaryDir dir;
    // Slot 5 never answers, and both the read and the write below come to it first, so both
    // messages name slot 5.
    SimProcess sim(simArgs({QStringLiteral("--memory-no-reply"), QStringLiteral("5"), QStringLiteral("--memory-refuse"),
                            QStringLiteral("10")}));
    ASSERT_TRUE(sim.started());

    const QString existing = dir.filePath(QStringLiteral("existing.Mem"));
    // The old content is a marker: a command that opened or emptied its output file before the
    // read had succeeded would destroy it.
    ASSERT_TRUE(writeFile(existing, "keep me"));
    // The read ends at the first slot that times out: no file could be written after it.
    auto result = memory(sim, {QStringLiteral("read"), QStringLiteral("-o"), existing});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Slot 5: Timeout: Device doesn't respond!")))
        << result.err.toStdString();
    EXPECT_LT(result.elapsed_ms, 5500);
    EXPECT_EQ(readFile(existing), QByteArray("keep me"));

    const QString image = dir.filePath(QStringLiteral("image.Mem"));
    ASSERT_TRUE(writeFile(image, patternImage()));
    result = memory(sim, {QStringLiteral("write"), image});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Error on saving!\n"))) << result.err.toStdString();
    // Two texts are expected from one failure: the write's general one and the line that names the
    // slot and the cause.
    EXPECT_TRUE(result.err.contains(QStringLiteral("Slot 5: Timeout: Device doesn't respond!")))
        << result.err.toStdString();
}

// A refusal is an answer, so no time-out is involved and the text differs from that of a silent
// slot. The command still fails and leaves no file, whereas the page keeps such a read with the
// old bytes in the gap.
TEST(MemoryCommand, ReadNamesTheSlotThatGetsNoValidReply) {
    QTemporaryDir dir;
    SimProcess sim(simArgs({QStringLiteral("--memory-refuse"), QStringLiteral("10")}));
    ASSERT_TRUE(sim.started());
    const QString file = dir.filePath(QStringLiteral("image.Mem"));
    const auto result = memory(sim, {QStringLiteral("read"), QStringLiteral("-o"), file});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("No valid reply for slot(s) 10;"))) << result.err.toStdString();
    EXPECT_FALSE(QFile::exists(file));
}

TEST(MemoryCommand, ReadOfADeviceThatStoppedAnsweringEndsAtOnce) {
    QTemporaryDir dir;
    SimProcess sim(simArgs({QStringLiteral("--memory-stop-at"), QStringLiteral("3")}));
    ASSERT_TRUE(sim.started());
    const QString file = dir.filePath(QStringLiteral("image.Mem"));
    const auto result = memory(sim, {QStringLiteral("read"), QStringLiteral("-o"), file});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Slot 3: Timeout: Device doesn't respond!")))
        << result.err.toStdString();
    // Slots 3 to 63 at one second each would take 61 seconds. The bound leaves room for starting
    // the process and connecting but not for waiting on the slots left.
    EXPECT_LT(result.elapsed_ms, 5500);
    EXPECT_FALSE(QFile::exists(file));
}

TEST(MemoryCommand, SlotRecordInPlaceOfTheAcknowledgementFails) {
    QTemporaryDir dir;
    SimProcess sim(simArgs({QStringLiteral("--memory-ack-record"), QStringLiteral("10")}));
    ASSERT_TRUE(sim.started());
    const QString before = dir.filePath(QStringLiteral("before.Mem"));
    // The device's own content has to be saved before the write, as it is the reference for slots
    // 10 to 63 afterwards.
    ASSERT_EQ(memory(sim, {QStringLiteral("read"), QStringLiteral("-o"), before}).exitCode, 0);

    const QString image = dir.filePath(QStringLiteral("image.Mem"));
    ASSERT_TRUE(writeFile(image, patternImage()));
    auto result = memory(sim, {QStringLiteral("write"), image});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(result.out.contains(QStringLiteral("16128  OK!")));
    EXPECT_TRUE(result.err.contains(QStringLiteral("Error on saving!\n"))) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("Slot 10 was not taken (the device answered with a slot record")))
        << result.err.toStdString();
    // The record the device sent must not find its way into the file that was being written from.
    EXPECT_EQ(readFile(image), patternImage());

    // The device holds the file's slots 1 to 9 and its own slot 10 onwards: nothing foreign.
    const QString after = dir.filePath(QStringLiteral("after.Mem"));
    ASSERT_EQ(memory(sim, {QStringLiteral("read"), QStringLiteral("-o"), after}).exitCode, 0);
    const QByteArray device = readFile(after);
    // 9 * 256 = 2304 is the border: below it the device holds the file's records, from there on
    // what it held before.
    EXPECT_EQ(device.left(9 * 256), patternImage().left(9 * 256));
    EXPECT_EQ(device.mid(9 * 256), readFile(before).mid(9 * 256));

    result = memory(sim, {QStringLiteral("clear"), QStringLiteral("--yes")});
    // The option still applies, so the clear meets the same answer at slot 10 and must fail too,
    // with its own text.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Fehler beim Speichern!\n"))) << result.err.toStdString();
}

TEST(MemoryCommand, DroppedConnectionEndsTheJobAtOnceAndSaysWhy) {
    QTemporaryDir dir;
    // A long time-out: a job that waited on a connection the device dropped would take it.
    const auto memoryLong = [](const SimProcess& sim, const QStringList& arguments) {
        // 20 seconds against the bound of 10 below: a command that ends in time cannot have ended
        // through the time-out.
        return runCli(QStringList{QStringLiteral("--device"), sim.device(), QStringLiteral("--timeout"),
                                  QStringLiteral("20000"), QStringLiteral("memory")} +
                      arguments);
    };
    // The utility's text, then where and why.
    const QRegularExpression lost(QStringLiteral(
        "QAL doesn't respond to WLAN!\n127\\.0\\.0\\.1:\\d+: the device closed or reset the connection"));
    {
        SimProcess sim(simArgs({QStringLiteral("--fault"), QStringLiteral("reset-at=6")}));
        ASSERT_TRUE(sim.started());
        const QString file = dir.filePath(QStringLiteral("image.Mem"));
        const auto result = memoryLong(sim, {QStringLiteral("read"), QStringLiteral("-o"), file});
        EXPECT_EQ(result.exitCode, 1);
        // The pattern may match anywhere in the error output. It leaves the port open, because the
        // simulator's port is not fixed.
        EXPECT_TRUE(result.err.contains(lost)) << result.err.toStdString();
        EXPECT_LT(result.elapsed_ms, 10000);
        // Five slots had been read when the connection broke; a partial image is not saved.
        EXPECT_FALSE(QFile::exists(file));
    }
    {
        SimProcess sim(simArgs({QStringLiteral("--fault"), QStringLiteral("reset-at=4")}));
        ASSERT_TRUE(sim.started());
        const QString image = dir.filePath(QStringLiteral("pattern.Mem"));
        ASSERT_TRUE(writeFile(image, patternImage()));
        const auto result = memoryLong(sim, {QStringLiteral("write"), image});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.contains(lost)) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("Error on saving!\n"))) << result.err.toStdString();
        EXPECT_LT(result.elapsed_ms, 10000);
        // The success text goes to standard output and the failures to standard error, so a failed
        // write must print nothing here.
        EXPECT_TRUE(result.out.isEmpty());
    }
}

TEST(MemoryCommand, FilesThatAreNoMemoryImageAreRefused) {
    QTemporaryDir dir;
    // The log records what the simulator receives. The last check of this test needs it.
    SimProcess sim(simArgs({QStringLiteral("--log")}));
    ASSERT_TRUE(sim.started());
    // An empty file, one with a whole slot and a part, and the two sizes next to 16128: neither a
    // byte too few nor a byte too many is accepted.
    for (qsizetype size : {0, 300, 16127, 16129}) {
        const QString file = dir.filePath(QStringLiteral("size%1.Mem").arg(size));
        ASSERT_TRUE(writeFile(file, QByteArray(size, '\x01')));
        const auto result = memory(sim, {QStringLiteral("write"), file});
        EXPECT_EQ(result.exitCode, 1) << size;
        EXPECT_TRUE(result.err.contains(QStringLiteral("is not a memory file: it holds %1 bytes").arg(size)))
            << result.err.toStdString();
    }
    const auto missing = memory(sim, {QStringLiteral("write"), dir.filePath(QStringLiteral("missing.Mem"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Cannot open file \""))) << missing.err.toStdString();
    // A slot write starts with command byte 17, which is 11 in hexadecimal. Its absence from the
    // log shows that the files were refused before anything was sent for a slot.
    EXPECT_FALSE(sim.log().contains("rx 11")) << "a slot write reached the device";
}

TEST(MemoryCommand, ShowListsTheSlotsAsTheGridDoes) {
    QTemporaryDir dir;
    SimProcess sim(simArgs());
    ASSERT_TRUE(sim.started());
    const QString file = dir.filePath(QStringLiteral("slots.Mem"));
    ASSERT_EQ(memory(sim, {QStringLiteral("read"), QStringLiteral("-o"), file}).exitCode, 0);

    // No device is named here: show works from the file alone.
    auto result = runCli({QStringLiteral("memory"), QStringLiteral("show"), file, QStringLiteral("--csv")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One heading and 63 slots, so lines[n] is slot n. The checks below rely on that.
    ASSERT_EQ(lines.size(), 64);
    EXPECT_EQ(lines[0], QStringLiteral("Slot,Name,Frequency (Hz),Mode,Unsigned,Signed,kHz switch,Ohm switch,dB switch,"
                                       "Band A,Band B,Digit byte"));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("5,Weather Fax 13882,"))) << lines[5].toStdString();
    EXPECT_TRUE(lines[8].contains(QStringLiteral(",CW,"))) << lines[8].toStdString();

    // The grid's texts of the same slot, through JSON.
    result = runCli({QStringLiteral("memory"), QStringLiteral("show"), file, QStringLiteral("--json")});
    ASSERT_EQ(result.exitCode, 0);
    // The JSON array has no heading entry and counts from 0, so slot 8 is at index 7, unlike in
    // the CSV lines. A missing key would give empty values here and fail the comparisons instead
    // of crashing.
    const QJsonObject slot8 =
        QJsonDocument::fromJson(result.out.toUtf8()).object()[QStringLiteral("slots")].toArray().at(7).toObject();
    // The blank in front belongs to the grid's text and must survive the export.
    EXPECT_EQ(slot8[QStringLiteral("texts")].toObject()[QStringLiteral("kHz")].toString(), QStringLiteral(" 1 kHz"));
    EXPECT_EQ(slot8[QStringLiteral("texts")].toObject()[QStringLiteral("Digit")].toString(), QStringLiteral("15"));
    // The digit appears twice: as the grid's text among the texts and as a number of its own.
    EXPECT_EQ(slot8[QStringLiteral("digit")].toInt(), 15);

    result = runCli({QStringLiteral("memory"), QStringLiteral("show"), file});
    ASSERT_EQ(result.exitCode, 0);
    const QStringList table = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(table.size(), 64);
    EXPECT_TRUE(table[0].startsWith(QStringLiteral("Slot  Name ")));
    // The slot number is padded to the width of its heading, so the name starts in the same column
    // for one and two digits.
    EXPECT_TRUE(table[13].startsWith(QStringLiteral("13    Köln Funk 6m "))) << table[13].toStdString();
}

TEST(MemoryCommand, UsageErrorsAndNoDevice) {
    const QList<QStringList> usage = {
        {QStringLiteral("memory")},
        {QStringLiteral("memory"), QStringLiteral("format")},
        {QStringLiteral("memory"), QStringLiteral("read")},
        {QStringLiteral("memory"), QStringLiteral("read"), QStringLiteral("extra"), QStringLiteral("-o"),
         QStringLiteral("x")},
        {QStringLiteral("memory"), QStringLiteral("write")},
        {QStringLiteral("memory"), QStringLiteral("show")},
        {QStringLiteral("memory"), QStringLiteral("clear"), QStringLiteral("all")},
    };
    // Code 2 is kept for command lines that cannot be understood; a job that was understood but
    // failed gives 1. A script can tell the two apart.
    for (const auto& args : usage) EXPECT_EQ(runCli(args).exitCode, 2) << args.join(' ').toStdString();

    QTemporaryDir dir;
    // Nothing listens on this port, so the command fails while connecting, before any slot is
    // asked for.
    const auto result = runCli({QStringLiteral("--device"), QStringLiteral("127.0.0.1:%1").arg(test::unusedPort()),
                                QStringLiteral("memory"), QStringLiteral("read"), QStringLiteral("-o"),
                                dir.filePath(QStringLiteral("x.Mem"))});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Access Point QAL Pocket not found!\n")))
        << result.err.toStdString();
    // The output file must not appear just because it was named: without a connection there is no
    // image to save.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.Mem"))));
}

}  // namespace
}  // namespace qal
