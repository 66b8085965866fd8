// SPDX-License-Identifier: GPL-3.0-or-later
// Firmware updates end to end: `qal-pocket firmware update` and the window against
// pocket-sim on loopback, which checks every block and rebuilds the file it received.

#include "app/main_window.h"
#include "app/page_host.h"
#include "display/display_page.h"
#include "firmware/download_page.h"
#include "memory/memory_page.h"
#include "receiver/receiver_page.h"
#include "recorder/recorder_page.h"
#include "link/device_link.h"
#include "firmware/qt_print.h"
#include "support/processes.h"
#include "support/test_files.h"
#include "support/wait_until.h"
#include "support/window_rig.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qal::test {
namespace {

// Sends whole firmware files to a simulated device, from the command line and from the main
// window, and compares what the device rebuilt with what was sent. Rig holds one simulator with
// its receiving folder and a second folder for the source files; a test writes a file, runs the
// update on it, then looks at the exit code, the messages, the log and the received files.
// Successful runs must agree in content and SHA-256, and failed ones must leave the receiving
// folder empty. File contents are a pattern computed from size and salt, so no test data has to be
// stored.
QByteArray testFile(int size, int salt = 0) { return patternFile(size, 31, 7 + salt); }

// Gives lower-case hex digits. The result is searched for literally in the program's output and in
// the simulator's log, so both have to print the hash in that form.
QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A file that cannot be opened reads as empty. The comparisons here expect contents with at least
// one byte, so a missing file shows up as a failed check.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// pocket-sim writing what it receives into a folder of its own, and a folder for the files
// the utility sends.
struct Rig {
    // Starts the simulator with the common options first and the test's own after them. The result
    // of the start is not checked here, so each test asserts sim.started() before it uses the rig.
    explicit Rig(const QStringList& options)
        : sim(QStringList{QStringLiteral("--clear-ms"), QStringLiteral("300"), QStringLiteral("--received-dir"),
                          received.path()} +
              options) {}

    QString write(const QString& name, const QByteArray& contents) {
        const QString path = files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        return path;
    }
    CliResult update(const QString& path, const QString& target, const QStringList& extra = {}) {
        return runCli(QStringList{QStringLiteral("--device"), sim.device(), QStringLiteral("firmware"),
                                  QStringLiteral("update"), path, QStringLiteral("--target"), target} +
                      extra);
    }
    // The simulator's log, once it holds `needle` (or after two seconds).
    QString logWith(const QString& needle) { return waitForLog(sim, log, needle); }
    QStringList receivedFiles() const { return QDir(received.path()).entryList(QDir::Files); }

    // This folder has to stay declared before the simulator. Members are built in order of
    // declaration, and the simulator's options contain the folder's path; in the other order the
    // path would be read from an object that does not exist yet. On destruction the simulator goes
    // first and the folder after it.
    QTemporaryDir received;
    QTemporaryDir files;
    SimProcess sim;
    QString log;
};

// Three results must agree for each row: the hash the program prints, the hash the simulator logs,
// and the bytes in the receiving folder. The options vary how the answers arrive, which must not
// change any of them.
TEST(FirmwareUpdate, TheDeviceReceivesTheSameFile) {
    struct Case {
        const char* name;
        QString file;
        int size;
        QString target;
        QStringList options;
        // Pocket software is stored under the name that was sent, the LAN driver as LAN-DRIVER.BIN
        // whatever its file was called.
        QString receivedAs;
    };
    const Case cases[] = {
        {"Pocket software",
         QStringLiteral("POCKET_119.QSW"),
         40000,
         QStringLiteral("pocket"),
         {},
         QStringLiteral("POCKET_119.QSW")},
        {"LAN driver",
         QStringLiteral("LANDRV_003.BIN"),
         40001,
         QStringLiteral("lan"),
         {},
         QStringLiteral("LAN-DRIVER.BIN")},
        {"busy answers in later frames, replies cut in 3-byte reads",
         QStringLiteral("POCKET_119.QSW"),
         3001,
         QStringLiteral("pocket"),
         {QStringLiteral("--busy-every"), QStringLiteral("2"), QStringLiteral("--busy-delay-ms"), QStringLiteral("20"),
          QStringLiteral("--split"), QStringLiteral("3")},
         QStringLiteral("POCKET_119.QSW")},
        {"busy answers together with the 0, coalesced",
         QStringLiteral("LANDRV_003.BIN"),
         3001,
         QStringLiteral("lan"),
         {QStringLiteral("--busy-every"), QStringLiteral("1"), QStringLiteral("--busy-delay-ms"), QStringLiteral("0"),
          QStringLiteral("--coalesce")},
         QStringLiteral("LAN-DRIVER.BIN")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.options);
        ASSERT_TRUE(rig.sim.started());
        const QByteArray contents = testFile(c.size);
        const auto result = rig.update(rig.write(c.file, contents), c.target);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        // The whole output is compared, including the two blanks before the name. The name stands
        // there without its folder, although the program was given the full path.
        EXPECT_EQ(
            result.out,
            QStringLiteral("File transfer finished successfully!\nSHA-256 %1  %2\n").arg(sha256(contents), c.file));
        // The log comes from another process and may lag behind the end of the command, so the
        // hash is waited for before it is checked.
        EXPECT_TRUE(rig.logWith(sha256(contents)).contains(QStringLiteral("SHA-256 ") + sha256(contents)));
        EXPECT_EQ(readAll(rig.received.filePath(c.receivedAs)), contents);
    }
}

TEST(FirmwareUpdate, FailuresLeaveNothingBehind) {
    struct Case {
        const char* name;
        QStringList options;
        QString text;
    };
    QList<Case> cases = {
        {"header answered 0",
         {QStringLiteral("--nack"), QStringLiteral("0@0")},
         QStringLiteral("NACK_RX_Queue: Configuration can not be saved!")},
        {"silent device",
         {QStringLiteral("--nack"), QStringLiteral("silent@5")},
         QStringLiteral("Timeout: Device doesn't respond!")},
        // A dropped connection: "QAL doesn't respond to WLAN!", then where and why, at once.
        {"connection dropped mid-transfer",
         {QStringLiteral("--fault"), QStringLiteral("close-after=6")},
         QStringLiteral("QAL doesn't respond to WLAN!")},
        {"connection reset while the device clears",
         {QStringLiteral("--fault"), QStringLiteral("reset-after-clearing")},
         QStringLiteral("QAL doesn't respond to WLAN!")},
    };
    // The device's failure causes are reply codes the link does not list (2: consumed
    // without effect, so the time-out ends the transfer); a 90 is the driver's exception.
    const std::pair<int, const char*> nacks[] = {
        {1, "File cannot be loaded into QAL!"},     {2, "Timeout: Device doesn't respond!"},
        {3, "File cannot be loaded into QAL!"},     {4, "File cannot be loaded into QAL!"},
        {5, "File cannot be loaded into QAL!"},     {6, "File cannot be loaded into QAL!"},
        {90, "Exception caused by device driver!"},
    };
    for (const auto& [code, text] : nacks)
        cases.append(
            {"block refused", {QStringLiteral("--nack"), QStringLiteral("%1@5").arg(code)}, QString::fromLatin1(text)});
    const QByteArray contents = testFile(2000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + (" " + c.options.join(' ')).toStdString());
        Rig rig(c.options);
        ASSERT_TRUE(rig.sim.started());
        const QString path = rig.write(QStringLiteral("POCKET_119.QSW"), contents);
        // The shortest time-out the command takes: a silent device costs a second, not three.
        const auto result =
            rig.update(path, QStringLiteral("pocket"), {QStringLiteral("--timeout"), QStringLiteral("1000")});
        EXPECT_EQ(result.exitCode, 1);
        // The system's text, and on the next line the address (and why, for the link's failures).
        const QStringList lines = result.err.trimmed().split(QLatin1Char('\n'));
        const auto at = lines.indexOf(c.text);
        ASSERT_GE(at, 0) << result.err.toStdString();
        if (at + 1 < lines.size()) {
            EXPECT_TRUE(lines[at + 1].startsWith(rig.sim.device() + QStringLiteral(": ")));
        }
        if (c.text == QLatin1String("QAL doesn't respond to WLAN!")) {
            ASSERT_LT(at + 1, lines.size());
            EXPECT_TRUE(lines[at + 1].contains(QStringLiteral("the device closed or reset the connection")))
                << result.err.toStdString();
            EXPECT_LT(result.elapsed_ms, 10000);  // not waited out while the device clears
        }
        if (c.text == QLatin1String("Timeout: Device doesn't respond!")) {
            ASSERT_LT(at + 1, lines.size());
            EXPECT_EQ(lines[at + 1], rig.sim.device() + QStringLiteral(": no answer within 1000 ms"));
        }
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_EQ(readAll(path), contents);
        EXPECT_TRUE(rig.receivedFiles().isEmpty());
    }
}

// One rig serves all runs, since none of them may change the device. The single look at the log
// near the end therefore covers the whole table and the repeated run with the missing file.
TEST(FirmwareUpdate, ChecksBeforeAnythingIsSent) {
    Rig rig({});
    ASSERT_TRUE(rig.sim.started());
    // The simulated device has V119, so the 8 in this name is older and raises the question. With
    // the LAN driver as target, the same file is stopped earlier, by its extension.
    const QString older = rig.write(QStringLiteral("POCKET_118.QSW"), testFile(500));
    const QString wrongCase = rig.write(QStringLiteral("POCKET_119.Qsw"), testFile(500));
    const QString empty = rig.write(QStringLiteral("POCKET_119.QSW"), QByteArray());
    struct Case {
        const char* name;
        QString path;
        QString target;
        QString text;
    };
    // In the first row the question cannot be put because the program runs without a terminal. It
    // then ends as not confirmed and does not assume a Yes.
    const Case cases[] = {
        {"older version, no terminal to ask", older, QStringLiteral("pocket"),
         QStringLiteral("Not confirmed (--yes answers Yes); nothing was sent.")},
        {"extension", wrongCase, QStringLiteral("pocket"), QStringLiteral("No  *.QSW File!")},
        {"wrong target's extension", older, QStringLiteral("lan"), QStringLiteral("No  *.BIN File!")},
        {"empty file", empty, QStringLiteral("pocket"), QStringLiteral("File is empty, nothing to install!")},
        {"missing file", rig.files.filePath(QStringLiteral("GONE_00119.QSW")), QStringLiteral("pocket"),
         QStringLiteral("No connection or file available!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = rig.update(c.path, c.target);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.trimmed().split(QLatin1Char('\n')).contains(c.text)) << result.err.toStdString();
    }
    // The missing file is named on the line after the system's text.
    const QString gone = rig.files.filePath(QStringLiteral("GONE_00119.QSW"));
    const auto missing = rig.update(gone, QStringLiteral("pocket"));
    // Here the complete error output is compared. The path is converted because the message shows
    // it with the platform's own separators.
    EXPECT_EQ(missing.err.trimmed().split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("No connection or file available!"),
                           QStringLiteral("There is no file %1.").arg(QDir::toNativeSeparators(gone))}));
    // The text must be absent, so this waits the full two seconds, which gives a late log line
    // time to show up.
    EXPECT_FALSE(rig.logWith(QStringLiteral("update of")).contains(QStringLiteral("update of")));

    // --yes answers the question; the compatibility rule then refuses a file below 9 for a
    // device with LAN driver 03.
    const auto answered = rig.update(older, QStringLiteral("pocket"), {QStringLiteral("--yes")});
    EXPECT_EQ(answered.exitCode, 1);
    EXPECT_TRUE(answered.err.contains(QStringLiteral("please install firmware Vxx9 or higher!")));
}

// Version 0x011A reads as V11A, and '9' sorts below 'A', so POCKET_119 counts as older. Without
// --yes the first run ends with exit code 1. The second goes through, because 9 also satisfies the
// rule for LAN driver 3. Both use the same simulator, so the declined run must leave it ready for
// the next.
TEST(FirmwareUpdate, OlderVersionInstalledWithYes) {
    Rig rig({QStringLiteral("--firmware-version"), QStringLiteral("0x011A")});
    ASSERT_TRUE(rig.sim.started());
    const QByteArray contents = testFile(700);
    const QString path = rig.write(QStringLiteral("POCKET_119.QSW"), contents);
    EXPECT_EQ(rig.update(path, QStringLiteral("pocket")).exitCode, 1);
    const auto result = rig.update(path, QStringLiteral("pocket"), {QStringLiteral("--yes")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(readAll(rig.received.filePath(QStringLiteral("POCKET_119.QSW"))), contents);
}

TEST(FirmwareUpdate, UsageErrors) {
    // Nothing listens on this port. Arguments accepted by mistake would lead to a connection
    // failure with exit code 1, which the expected 2 tells apart.
    const QString device = QStringLiteral("127.0.0.1:%1").arg(unusedPort());
    const QList<QStringList> cases = {
        {QStringLiteral("firmware")},
        {QStringLiteral("firmware"), QStringLiteral("install"), QStringLiteral("X.QSW")},
        {QStringLiteral("firmware"), QStringLiteral("update"), QStringLiteral("--target"), QStringLiteral("pocket")},
        {QStringLiteral("firmware"), QStringLiteral("update"), QStringLiteral("X.QSW")},
        {QStringLiteral("firmware"), QStringLiteral("update"), QStringLiteral("X.QSW"), QStringLiteral("--target"),
         QStringLiteral("radio")},
    };
    for (const auto& args : cases) {
        const auto result = runCli(QStringList{QStringLiteral("--device"), device} + args);
        EXPECT_EQ(result.exitCode, 2) << args.join(' ').toStdString();
    }
}

TEST(FirmwareUpdate, FromTheWindow) {
    Rig rig({});
    ASSERT_TRUE(rig.sim.started());
    // Long enough for the window's pace (about 30 showings a second) to show it counting.
    const QByteArray contents = testFile(400000, 3);
    const QString path = rig.write(QStringLiteral("POCKET_119.QSW"), contents);

    {
        WindowRig windowRig(rig.sim.port());
        TFMain& window = *windowRig.window;
        windowRig.startUp();
        ASSERT_TRUE(window.TS_Download->GB_Download->isEnabled());
        windowRig.dialogs.fileAnswers.push_back(path);
        window.MI_OeffnenClick();
        window.TS_Download->RB_Pocket->setChecked(true);
        // The status bar names the job and counts the bytes against the file's size (every text
        // it shows: a fast machine sends the whole file within a frame or two).
        QStringList jobTexts;
        QObject::connect(&window.host(), &PageHost::jobTextChanged, [&](const QString& text) { jobTexts << text; });
        windowRig.click([&] { window.TS_Download->B_StartClick(); });
        EXPECT_FALSE(
            jobTexts.filter(QRegularExpression(QStringLiteral("^Firmware update: Bytes sent: [1-9]\\d* of 400000$")))
                .isEmpty())
            << jobTexts.join('\n').toStdString();
        // The count is never shown as bytes under the clearing's caption (which the page's own
        // caption keeps over the first blocks).
        EXPECT_TRUE(jobTexts.filter(QRegularExpression(QStringLiteral("Clearing memory: \\d"))).isEmpty())
            << jobTexts.join('\n').toStdString();
        EXPECT_TRUE(window.L_StatusJob->text().isEmpty());
        EXPECT_TRUE(window.TS_Download->PB_Sent->isTextVisible());
        EXPECT_EQ(windowRig.dialogs.log.last(), QStringLiteral("information: File transfer finished successfully!"));
        EXPECT_TRUE(window.TS_Download->B_Start->isEnabled());
        EXPECT_TRUE(window.PC_main->isEnabled());
    }
    EXPECT_EQ(readAll(rig.received.filePath(QStringLiteral("POCKET_119.QSW"))), contents);
    EXPECT_TRUE(rig.logWith(sha256(contents)).contains(sha256(contents)));
}

}  // namespace
}  // namespace qal::test
