// SPDX-License-Identifier: GPL-3.0-or-later
// Start on the Update Pocket page: the checks bound to the dialogs, the transfer bound to
// the page's controls, and the controls usable again however it ends.

#include "app/main_window.h"
#include "display/display_page.h"
#include "firmware/download_page.h"
#include "memory/memory_page.h"
#include "receiver/receiver_page.h"
#include "recorder/recorder_page.h"
#include "firmware/firmware_device.h"
#include "firmware/mode_sync.h"
#include "link/device_link.h"
#include "support/wait_until.h"
#include "support/window_rig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QSet>
#include <QTimer>
#include <QTranslator>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace qal {
namespace {

using test::answerAfter;
using test::answerNow;
using test::ScriptedSocket;
using test::status;
using test::updateAnswer;
using Answer = ScriptedSocket::Answer;

// The window over an in-process device that answers the mode and version queries, the
// update header (90, then 0) and every block (0).
class Page : public ::testing::Test, public test::WindowRig {
protected:
    Page() : WindowRig(test::WindowOptions{.timeout_ms = 200}), device(socket) {
        // Answers go by the first byte of the message. The reply to 18 is read from versionReply
        // at the time of the query, so setVersion can change the version without replacing the
        // responder. It is installed before connect() and the sync click so that whatever they
        // send finds an answer.
        device->responder = [this](int, const QByteArray& message) {
            const auto code = static_cast<quint8>(message.at(0));
            if (code == 18) return answerNow({versionReply});
            if (code == 85) return answerNow({status(85)});  // the Pocket software runs
            if (code == 12 || code == 9) return answerNow({status(90), status(0)});
            return answerNow({status(0)});
        };
        connect();
        click([this] { window->TS_Download->B_SyncClick(); });  // the update group becomes usable
    }

    // The device's version text "LAN V0<lan>; QAL0012 V11<firmware>".
    void setVersion(char lan, char firmware) {
        // Both characters are hex digits: '3' gives LAN version 3, and 'A' gives firmware 0x110 +
        // 10 = 0x11A.
        const std::uint32_t lanVersion = static_cast<std::uint32_t>(QByteArray(1, lan).toUInt(nullptr, 16));
        const std::uint32_t firmwareVersion = 0x110 + QByteArray(1, firmware).toUInt(nullptr, 16);
        // The first word holds the item code 18 with the LAN version above it, the second the
        // device number with the firmware version in its upper half. For '3' and '9' they are
        // 0x0312 and 0x01190012.
        versionReply = test::frame(test::word(18 | (lanVersion << 8)) + test::word(0x0012 | (firmwareVersion << 16)));
        // The query is waited for so that the link holds the new text before a test goes on.
        // Clearing the record afterwards makes the next message number 0 again, which the
        // responders take for the update header.
        QCoro::waitFor(sendVersionQuery(*link));
        device->sends.clear();
    }

    // A file in the temporary folder, chosen with File > Open.
    QString chooseFile(const QString& name, const QByteArray& contents) {
        // The name matters as much as the contents, since the page reads the version digit from
        // it. The file is closed before the click so that its bytes are on disk, and the answer is
        // queued first because the open dialog takes it from there. The log is emptied so that
        // tests see only the dialogs of the update.
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        dialogs.fileAnswers.push_back(path);
        window->MI_OeffnenClick();
        dialogs.log.clear();
        return path;
    }

    void expectControlsEnabled() {
        EXPECT_TRUE(window->TS_Download->B_Start->isEnabled());
        EXPECT_TRUE(window->TS_Download->B_Sync->isEnabled());
        EXPECT_TRUE(window->PC_main->isEnabled());
    }

    ScriptedSocket* device;  // the in-process device
    QTemporaryDir dir;
    QByteArray versionReply;
};

// Log entries start with the kind of dialog, then its text, so a comparison also catches the right
// words in the wrong sort of box.
const QString kSuccess = QStringLiteral("information: File transfer finished successfully!");

TEST_F(Page, ChecksBoundToTheDialogs) {
    enum Target { None, Pocket, Lan };
    struct Case {
        const char* name;
        QString file;  // empty: no file chosen
        int size;
        Target target;
        QByteArray version;  // "" none; else 2 characters: L and S
        std::deque<bool> answers;
        QStringList log;  // the dialogs shown, in order
    };
    const QString older = QStringLiteral(
        "question: File contains older firmware than installed, do you really want to install the old version (could "
        "drive the Pocket unaccessible)?");
    const QString olderLan = QStringLiteral(
        "question: File contains older LAN driver than installed, do you really want to install the old version "
        "(could drive the Pocket unaccessible)?");
    const QString vxx9 = QStringLiteral(
        "confirm: File contains old firmware not compatible to newer LAN driver, please install firmware Vxx9 or "
        "higher!");
    const QString v03 = QStringLiteral(
        "confirm: Firmware is not compatible to old LAN driver, please install LAN driver V03 or higher first!");
    const QString noFile = QStringLiteral("information: No connection or file available!");
    // F is the tenth character of the file name, so POCKET_119.QSW gives 9, while P_119.QSW has
    // only nine characters. F below the installed digit asks first; a Yes does not skip the
    // compatibility check. With POCKET_118.QSW on "3A", 8 is below A, so the question comes, and
    // after Yes the box about Vxx9 still refuses, because F 8 does not go with L 3.
    const Case cases[] = {
        {"no file chosen", {}, 0, Pocket, "39", {}, {noFile}},
        {"no target",
         QStringLiteral("POCKET_119.QSW"),
         300,
         None,
         "39",
         {},
         {QStringLiteral("information: No Target selected!")}},
        {".Qsw is refused",
         QStringLiteral("POCKET_119.Qsw"),
         300,
         Pocket,
         "39",
         {},
         {QStringLiteral("information: No  *.QSW File!")}},
        {".qsw passes", QStringLiteral("POCKET_119.qsw"), 300, Pocket, "39", {}, {kSuccess}},
        {".Bin is refused",
         QStringLiteral("LANDRV_003.Bin"),
         300,
         Lan,
         "39",
         {},
         {QStringLiteral("information: No  *.BIN File!")}},
        {"F equal to S", QStringLiteral("POCKET_11A.QSW"), 300, Pocket, "3A", {}, {kSuccess}},
        {"F below S, answered No", QStringLiteral("POCKET_119.QSW"), 300, Pocket, "3A", {false}, {older}},
        {"F below S, answered Yes", QStringLiteral("POCKET_119.QSW"), 300, Pocket, "3A", {true}, {older, kSuccess}},
        {"F below S, Yes, then incompatible",
         QStringLiteral("POCKET_118.QSW"),
         300,
         Pocket,
         "3A",
         {true},
         {older, vxx9}},
        {"F 8, L 3", QStringLiteral("POCKET_118.QSW"), 300, Pocket, "38", {}, {vxx9}},
        {"F 9, L 2", QStringLiteral("POCKET_119.QSW"), 300, Pocket, "29", {}, {v03}},
        {"F 8, L 2", QStringLiteral("POCKET_118.QSW"), 300, Pocket, "28", {}, {kSuccess}},
        {"LAN driver F below L, No", QStringLiteral("LANDRV_002.BIN"), 300, Lan, "39", {false}, {olderLan}},
        {"LAN driver F below L, Yes", QStringLiteral("LANDRV_002.BIN"), 300, Lan, "39", {true}, {olderLan, kSuccess}},
        {"LAN driver F equal to L", QStringLiteral("LANDRV_003.bin"), 300, Lan, "39", {}, {kSuccess}},
        {"short name",
         QStringLiteral("P_119.QSW"),
         300,
         Pocket,
         "39",
         {},
         {QStringLiteral("information: File name too short: character 10 must hold the version digit!")}},
        {"empty version text",
         QStringLiteral("POCKET_119.QSW"),
         300,
         Pocket,
         "",
         {},
         {QStringLiteral("information: Version of the device unknown, the file cannot be checked!")}},
        {"empty file",
         QStringLiteral("POCKET_119.QSW"),
         0,
         Pocket,
         "39",
         {},
         {QStringLiteral("information: File is empty, nothing to install!")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One window serves all the rows, so the file chosen by the row before has to be
        // forgotten, or a row without a file would start with that one.
        window->TS_Download->LB_Applikation->clear();
        window->TS_Download->FirmwarePath.clear();
        if (c.version.isEmpty()) {
            // The next row with a version puts a proper version frame back through setVersion.
            versionReply = test::status(0);  // no version item: the text stays empty
            QCoro::waitFor(link->MI_WLANClick());
        } else {
            setVersion(c.version.at(0), c.version.at(1));
        }
        if (!c.file.isEmpty()) chooseFile(c.file, QByteArray(c.size, 'x'));
        // Qt does not let the checked button of an exclusive group be unchecked, so without this
        // the row with no target would keep the target of an earlier row.
        window->TS_Download->RB_Pocket->setAutoExclusive(false);
        window->TS_Download->RB_LAN->setAutoExclusive(false);
        window->TS_Download->RB_Pocket->setChecked(c.target == Pocket);
        window->TS_Download->RB_LAN->setChecked(c.target == Lan);
        // Setting up the row has sent queries and may have shown dialogs. Both records are emptied
        // last, so that what they hold afterwards comes from Start alone.
        device->sends.clear();
        dialogs.log.clear();
        dialogs.yesNoAnswers = c.answers;

        click([this] { window->TS_Download->B_StartClick(); });
        EXPECT_EQ(dialogs.log, c.log);
        // Only rows that end in the success box may have sent anything; a refused file must not
        // reach the device at all. Each row needs at least one log entry for last() to be valid.
        const bool transferred = c.log.last() == kSuccess;
        EXPECT_EQ(!device->sends.isEmpty(), transferred) << "sent " << device->sends.size() << " messages";
        expectControlsEnabled();
    }
}

TEST_F(Page, NoConnectionOrFileGone) {
    setVersion('3', '9');
    const QString path = chooseFile(QStringLiteral("POCKET_119.QSW"), QByteArray(300, 'x'));
    window->TS_Download->RB_Pocket->setChecked(true);

    QFile::remove(path);  // deleted after it was chosen
    click([this] { window->TS_Download->B_StartClick(); });
    EXPECT_EQ(dialogs.log, QStringList{QStringLiteral("information: No connection or file available!")});

    // The file exists again, so the lost connection is the only reason left for the message.
    chooseFile(QStringLiteral("POCKET_119.QSW"), QByteArray(300, 'x'));
    device->failLater(0);  // the connection is lost
    // The loss arrives through the event loop, so the test waits until the link has noticed it.
    // Starting earlier could begin a real update.
    ASSERT_TRUE(test::waitUntil(2000, [this] { return !link->CB_WLAN(); }));
    // Drops whatever the loss itself put up, leaving the dialogs of the second start.
    dialogs.log.clear();
    click([this] { window->TS_Download->B_StartClick(); });
    EXPECT_EQ(dialogs.log, QStringList{QStringLiteral("information: No connection or file available!")});
    // The record was last emptied in setVersion, so this covers both starts.
    EXPECT_TRUE(device->sends.isEmpty());
    expectControlsEnabled();
}

TEST_F(Page, TransferDrivesTheControlsAndKeepsTheWindowResponsive) {
    setVersion('3', '9');
    chooseFile(QStringLiteral("POCKET_119.QSW"), QByteArray(302, 'x'));
    window->TS_Download->RB_Pocket->setChecked(true);

    // The device clears for a while; meanwhile the window's events go on.
    bool disabledDuringTransfer = true;
    // The flag starts true and is combined with the controls' state at each message, so a single
    // message that finds one of them enabled leaves it false. The count of sent messages checked
    // below shows that the responder did run.
    device->responder = [&](int number, const QByteArray&) {
        disabledDuringTransfer = disabledDuringTransfer && !window->TS_Download->B_Start->isEnabled() &&
                                 !window->TS_Download->B_Sync->isEnabled() && !window->PC_main->isEnabled();
        // The 90 comes at once and the 0 after 1100 ms. Half-second ticks at 500 and 1000 ms fit
        // in between, which is why the caption can reach "2".
        return number == 0 ? answerNow({status(90)}) + answerAfter(1100, {status(0)}) : answerNow({status(0)});
    };
    QStringList clearingCaptions;
    QSet<QString> clearingJobTexts;
    bool busyBarWhileClearing = true;
    QTimer watcher;
    int ticks = 0;
    // Samples the page from the event loop while the update runs. If the transfer blocked the
    // loop, these ticks would stop too.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        ++ticks;
        if (window->TS_Download->L_Send->text() == QLatin1String("Clearing memory:")) {
            clearingCaptions << window->TS_Download->L_Bytes->text();
            // A range with maximum 0 is how QProgressBar shows a busy bar without a percentage.
            busyBarWhileClearing = busyBarWhileClearing && window->TS_Download->PB_Sent->maximum() == 0;
            clearingJobTexts << window->L_StatusJob->text();
        }
    });
    watcher.start(20);
    // The bar of an update before does not show through the next one's clearing.
    window->TS_Download->PB_Sent->setValue(100);

    click([this] { window->TS_Download->B_StartClick(); });
    watcher.stop();
    // While the device clears its memory the bar is busy and the status bar says so, without
    // a count of bytes that are ticks.
    EXPECT_TRUE(busyBarWhileClearing);
    // A sample may fall where the caption is set and the status text is still empty; that is
    // tolerated, any other text is not. The comparison also needs at least one sample, without
    // which the busy-bar flag would pass untested.
    clearingJobTexts.remove(QString());
    EXPECT_EQ(clearingJobTexts, QSet<QString>{QStringLiteral("Firmware update: the device clears its memory…")});
    // The plain percentage format; a failed update puts "Not finished: " before it.
    EXPECT_EQ(window->TS_Download->PB_Sent->format(), QStringLiteral("%p%"));
    EXPECT_TRUE(disabledDuringTransfer);
    EXPECT_EQ(dialogs.log, QStringList{kSuccess});
    // At 20 ms a tick, 1100 ms of clearing has room for about 55, so 30 leaves slack for a loaded
    // machine.
    EXPECT_GE(ticks, 30);
    EXPECT_TRUE(clearingCaptions.contains(QStringLiteral("2")));  // two half-second ticks
    EXPECT_EQ(device->sends.size(), 6);
    // The count goes beyond the 302 bytes of the file: it ends at 512, two times 256, so it must
    // not be compared with the file size unless that is a whole multiple.
    EXPECT_EQ(window->TS_Download->L_Bytes->text(), QStringLiteral("512"));
    EXPECT_EQ(window->TS_Download->L_Send->text(), QStringLiteral("Bytes sent:"));
    EXPECT_EQ(window->TS_Download->PB_Sent->value(), 100);
    expectControlsEnabled();
}

// The program's German texts for the life of a fixture (installed before its window is built).
class GermanTexts {
protected:
    GermanTexts() {
        // If the texts cannot be loaded nothing is installed and m_german stays empty, which the
        // test checks first.
        if (m_german.load(QStringLiteral(":/i18n/qal-pocket_de.qm"))) QCoreApplication::installTranslator(&m_german);
    }
    // Gives tests that run later in the same process their English texts back.
    ~GermanTexts() { QCoreApplication::removeTranslator(&m_german); }
    QTranslator m_german;
};

// The order of the bases matters: GermanTexts is constructed before Page and destroyed after it,
// so the window is built and taken down with the translator installed.
class GermanPage : protected GermanTexts, public Page {};

TEST_F(GermanPage, ClearingPhaseShownInGerman) {
    ASSERT_FALSE(m_german.isEmpty());
    setVersion('3', '9');
    chooseFile(QStringLiteral("POCKET_119.QSW"), QByteArray(302, 'x'));
    window->TS_Download->RB_Pocket->setChecked(true);
    // The device clears its memory until the test lets it go on.
    device->responder = [](int number, const QByteArray&) { return answerNow({status(number == 0 ? 90 : 0)}); };
    const QString clearing = QStringLiteral("Speicher wird gelöscht:");
    const QString clearingJob = QStringLiteral("Firmware-Update: das Gerät löscht seinen Speicher…");
    DownloadPage& page = *window->TS_Download;

    // The caption's field is as wide as the widest German caption, before and during the update.
    window->show();
    // Measured after show(), because the layout gives the widgets their real sizes only then.
    const int sendWidth = page.L_Send->width();
    // Equal minimum and maximum mean a fixed width, so a change of caption cannot shift the
    // controls beside it.
    EXPECT_EQ(page.L_Send->minimumWidth(), page.L_Send->maximumWidth());

    // Called directly and not through click(), after which the other tests find the update
    // finished. Here the page has to be looked at while the device is still clearing.
    page.B_StartClick();
    ASSERT_TRUE(test::waitUntil(5000, [&] { return page.L_Send->text() == clearing; }));
    EXPECT_EQ(page.PB_Sent->maximum(), 0);  // busy
    EXPECT_EQ(window->L_StatusJob->text(), clearingJob);
    EXPECT_EQ(page.L_Send->width(), sendWidth);
    // A fixed width could also cut the text off; the size hint is what the German caption needs.
    EXPECT_GE(page.L_Send->width(), page.L_Send->sizeHint().width());
    // A tick of the clearing is no count of bytes.
    ASSERT_TRUE(test::waitUntil(5000, [&] { return page.L_Bytes->text() == QLatin1String("1"); }));
    // Checked again after the first tick, since a tick taken for progress would give the bar a
    // range and end the busy display.
    EXPECT_EQ(page.PB_Sent->maximum(), 0);
    EXPECT_EQ(window->L_StatusJob->text(), clearingJob);

    // This is the 0 that the responder held back after the header's 90. From here on it answers
    // each message with 0 and the update runs to its end.
    device->pushReads({status(0)});  // cleared
    EXPECT_TRUE(test::waitUntil(20000, [this] { return !window->jobRunning(); }));
    EXPECT_EQ(dialogs.log, QStringList{QStringLiteral("information: Dateiübertragung erfolgreich beendet!")});
    EXPECT_EQ(page.L_Send->text(), QStringLiteral("Bytes gesendet:"));
    // The bar must leave its busy range of 0 for the value below to be a percentage again.
    EXPECT_EQ(page.PB_Sent->maximum(), 100);
    EXPECT_EQ(page.PB_Sent->value(), 100);
    expectControlsEnabled();
}

// A fast device: the page shows the update at the screen's pace (each showing only when
// something changed), ends on the last values, and its count and caption keep their width.
TEST_F(Page, AFastTransferIsShownAtTheScreensPaceAndEndsOnTheLastValues) {
    setVersion('3', '9');
    // 262144 bytes make well over a thousand messages, far more than the page should show one by
    // one. The size is a multiple of 256, so the final count equals it exactly.
    constexpr int kSize = 256 * 1024;
    chooseFile(QStringLiteral("POCKET_119.QSW"), QByteArray(kSize, 'x'));
    window->TS_Download->RB_Pocket->setChecked(true);
    DownloadPage& page = *window->TS_Download;
    window->show();
    const int bytesWidth = page.L_Bytes->width();
    const int sendWidth = page.L_Send->width();
    EXPECT_EQ(page.L_Bytes->minimumWidth(), page.L_Bytes->maximumWidth());
    EXPECT_EQ(page.L_Send->minimumWidth(), page.L_Send->maximumWidth());
    int updates = 0;  // what the job reported
    QStringList jobTexts;
    // Records each text as it is emitted, including those replaced before the screen is painted,
    // so the count below is of real showings.
    QObject::connect(&window->host(), &PageHost::jobTextChanged, [&](const QString& text) { jobTexts << text; });
    QList<int> bar;
    QObject::connect(page.PB_Sent, &QProgressBar::valueChanged, [&](int value) { bar << value; });
    device->responder = [&](int number, const QByteArray&) {
        // Counts the messages the device received, the header among them, as a measure of how
        // often progress could have been shown.
        ++updates;
        return answerNow(number == 0 ? QList<QByteArray>{status(90), status(0)} : QList<QByteArray>{status(0)});
    };
    QElapsedTimer clock;
    clock.start();
    click([&] { page.B_StartClick(); });
    const qint64 took_ms = clock.elapsed();
    ASSERT_EQ(dialogs.log, QStringList{kSuccess});
    ASSERT_GE(updates, 1000);
    // The job's name first, then the paced showings, each a new text, then the slot cleared.
    ASSERT_GE(jobTexts.size(), 3);
    EXPECT_EQ(jobTexts.first(), QStringLiteral("Firmware update"));
    EXPECT_EQ(jobTexts.last(), QString());
    // Leaves out the job's name at the front and the empty text at the end. With at least three
    // entries something remains, so last() below is valid.
    const QStringList paced = jobTexts.mid(1, jobTexts.size() - 2);
    EXPECT_EQ(paced.last(), QStringLiteral("Firmware update: Bytes sent: %1 of %1").arg(kSize));
    int repeated = 0;
    // The comparison adds 1 for each text equal to the one before it.
    for (qsizetype i = 1; i < paced.size(); ++i) repeated += paced.at(i) == paced.at(i - 1);
    EXPECT_EQ(repeated, 0) << paced.join(QLatin1Char('\n')).toStdString();
    // Counts intervals of nine tenths of the pace, plus two for the first and the last showing. An
    // update that took 9 paces gives 90 / 9 = 10 intervals, so at most 12 showings. Multiplying
    // first keeps the whole-number division from losing much.
    const qint64 frames = took_ms * 10 / (TFMain::kScreenPace_ms * 9) + 2;  // timers may fire a little early
    EXPECT_LE(paced.size(), frames) << took_ms << " ms";
    EXPECT_LE(bar.size(), frames) << took_ms << " ms";
    // Pacing may drop values in between but not the last one, or the bar would stop short of the
    // end.
    EXPECT_EQ(bar.last(), 100);
    EXPECT_EQ(page.L_Bytes->text(), QString::number(kSize));
    EXPECT_EQ(page.L_Send->text(), QStringLiteral("Bytes sent:"));
    EXPECT_EQ(page.L_Bytes->width(), bytesWidth);
    EXPECT_EQ(page.L_Send->width(), sendWidth);
    expectControlsEnabled();
}

TEST_F(Page, FailedTransferEnablesTheControlsAgain) {
    setVersion('3', '9');
    // Digit 3 equals the LAN version set above, so no question comes up and each row goes straight
    // to the transfer.
    chooseFile(QStringLiteral("LANDRV_003.BIN"), QByteArray(1000, 'x'));
    window->TS_Download->RB_LAN->setChecked(true);
    struct Case {
        const char* name;
        ScriptedSocket::Responder answer;
        QStringList log;
    };
    // A header has to be answered 90 and then 0, a block 0. The rows break this at different
    // points: 0 in place of the header's 90, a 90 where a block expects 0, the refusal code 6, and
    // no answer at all.
    const Case cases[] = {
        {"header answered 0",
         [](int, const QByteArray&) { return answerNow({status(0)}); },
         {QStringLiteral("information: NACK_RX_Queue: Configuration can not be saved!")}},
        {"block answered 90",
         [](int n, const QByteArray&) { return n == 0 ? updateAnswer(n) : answerNow({status(90)}); },
         {QStringLiteral("information: Exception caused by device driver!")}},
        {"block refused",
         [](int n, const QByteArray&) { return n == 0 ? updateAnswer(n) : answerNow({status(6)}); },
         {QStringLiteral("information: File cannot be loaded into QAL!")}},
        // The link's message says what happened: no second box after it.
        {"connection lost",
         [this](int n, const QByteArray&) {
             // The header goes through, so the loss hits the first block: the socket fails 10 ms
             // later and the empty answer leaves the block unanswered until then.
             if (n == 0) return updateAnswer(n);
             device->failLater(10);
             return Answer{};
         },
         {QStringLiteral("information: QAL doesn't respond to WLAN!")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A row that loses the connection leaves the link closed. The socket is opened before the
        // link, and this keeps the rows independent of their order.
        if (!link->CB_WLAN()) {
            QCoro::waitFor(device->open());
            QCoro::waitFor(link->OpenConnection());
        }
        dialogs.log.clear();
        // Message numbers restart with an empty record, and the responders above rely on the
        // header being number 0.
        device->sends.clear();
        device->responder = c.answer;
        click([this] { window->TS_Download->B_StartClick(); });
        EXPECT_EQ(dialogs.log, c.log);
        // No row gets a block accepted, so the count has to stay at 0.
        EXPECT_EQ(window->TS_Download->L_Bytes->text(), QStringLiteral("0"));
        // The bar keeps saying that the update did not get through, and why.
        EXPECT_EQ(window->TS_Download->PB_Sent->format(), QStringLiteral("Not finished: %p%"));
        EXPECT_FALSE(window->TS_Download->PB_Sent->toolTip().isEmpty());
        // The clearing phase sets the maximum to 0, so a failure after it must restore 100 or the
        // bar would go on looking busy.
        EXPECT_EQ(window->TS_Download->PB_Sent->maximum(), 100);
        EXPECT_TRUE(window->L_StatusJob->text().isEmpty());
        expectControlsEnabled();
    }
}

}  // namespace
}  // namespace qal
