// SPDX-License-Identifier: GPL-3.0-or-later
// `qal-pocket firmware check` and `firmware update --verify`, against pocket-sim on loopback.

#include "support/processes.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qal::test {
namespace {

// Runs the command-line program against a simulated device on loopback and compares exit code,
// both output streams and the simulator's request log with tables of expected results. A firmware
// check must name the outcome of a start, in plain text and as JSON, after exactly two requests to
// the device. An update with verification must ask the device again once the file is across, and
// stop waiting when it answers or when the given wait runs out. The tests for the check and for
// verification start a new simulator for each row, since its versions and delays are start
// options. Exit code 0 stands for success, 1 for a refusal or a device failure, 2 for wrong
// arguments.
QByteArray testFile(int size) { return patternFile(size); }

using Files = TempFiles;

// The simulator's log once it holds `needle`, or after two seconds.
QString logOf(SimProcess& sim, const QString& needle) {
    // waitForLog gathers into this string, which is new at each call. Text collected by an earlier
    // call is not carried over, so a test that needs the log twice has to keep the returned copy.
    QString log;
    return waitForLog(sim, log, needle);
}

// Each row runs the check twice against one simulator, first as plain text and then with --json.
// The expected JSON fields are derived from the plain lines, so a row states its outcome once.
TEST(FirmwareCheck, SaysWhatStartWouldDoAndSendsNoFirmware) {
    struct Case {
        const char* name;
        QStringList sim;
        QString file;
        QString target;
        // 0 when the transfer would go ahead, even if only after a Yes; 1 when it would be refused
        // at once or after a Yes. A question alone is no failure.
        int exitCode;
        // The first line is the immediate outcome and the last one is where a Yes leads. Without a
        // question there is one line, which is both.
        QStringList lines;  // after the version text
    };
    // The rules compare the tenth character of the file name with the device's version. Against
    // V11A, POCKET_119 gives '9' below 'A', so a question comes; after Yes, 9 is new enough for
    // LAN driver 3 and the file would go. POCKET_115 raises the same question, but 5 is below 9,
    // so the LAN driver rule refuses it after the Yes. With LAN version 02, POCKET_119 fails the
    // opposite rule without any question.
    const Case cases[] = {
        {"newer file",
         {},
         QStringLiteral("POCKET_119.QSW"),
         QStringLiteral("pocket"),
         0,
         {QStringLiteral("Start would send POCKET_119.QSW (700 bytes) to the Pocket software.")}},
        {"LAN driver",
         {},
         QStringLiteral("LANDRV_003.BIN"),
         QStringLiteral("lan"),
         0,
         {QStringLiteral("Start would send LANDRV_003.BIN (700 bytes) to the LAN driver.")}},
        {"older file: a question, then the transfer",
         {},
         QStringLiteral("POCKET_119.QSW"),
         QStringLiteral("pocket"),
         0,
         {QStringLiteral("Start would ask: File contains older firmware than installed, do you really want to install "
                         "the old version (could drive the Pocket unaccessible)?"),
          QStringLiteral("After Yes: Start would send POCKET_119.QSW (700 bytes) to the Pocket software.")}},
        {"older file that the LAN driver refuses",
         {},
         QStringLiteral("POCKET_115.QSW"),
         QStringLiteral("pocket"),
         1,
         {QStringLiteral("Start would ask: File contains older firmware than installed, do you really want to install "
                         "the old version (could drive the Pocket unaccessible)?"),
          QStringLiteral("After Yes, Start would refuse: File contains old firmware not compatible to newer LAN "
                         "driver, please install firmware Vxx9 or higher!")}},
        {"extension",
         {},
         QStringLiteral("POCKET_119.Qsw"),
         QStringLiteral("pocket"),
         1,
         {QStringLiteral("Start would refuse: No  *.QSW File!")}},
        {"new firmware, old LAN driver",
         {QStringLiteral("--lan-version"), QStringLiteral("0x02")},
         QStringLiteral("POCKET_119.QSW"),
         QStringLiteral("pocket"),
         1,
         {QStringLiteral("Start would refuse: Firmware is not compatible to old LAN driver, please install LAN driver "
                         "V03 or higher first!")}},
    };
    // One set of files serves the whole table. Names repeat between rows and within a row, always
    // with the same 700 bytes, so it does not matter which run wrote a file last.
    Files files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The request codes compared below are read from the log, so every row needs request
        // logging, whatever options it adds.
        QStringList simOptions = QStringList{QStringLiteral("--log-requests")} + c.sim;
        // The row's name is functional here: a name that begins with "older" gives the device
        // version 0x011A. If such a row were renamed, POCKET_119 would meet the default version,
        // count as not older, and no question would come.
        if (QString::fromLatin1(c.name).startsWith(QLatin1String("older")))
            simOptions << QStringLiteral("--firmware-version") << QStringLiteral("0x011A");
        // A simulator per row also means a log per row, which lets the list of request codes be
        // compared exactly.
        SimProcess sim(simOptions);
        ASSERT_TRUE(sim.started());
        const auto result =
            runCli({QStringLiteral("--device"), sim.device(), QStringLiteral("firmware"), QStringLiteral("check"),
                    files.write(c.file, testFile(700)), QStringLiteral("--target"), c.target});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        // Trimming drops the final line break, which would otherwise leave an empty last element
        // and spoil the exact comparison of the lists.
        QStringList lines = result.out.trimmed().split(QLatin1Char('\n'));
        ASSERT_FALSE(lines.isEmpty());
        // Only the start of the version line is fixed, because the LAN digit differs between rows:
        // it is 2 where the row sets --lan-version. Taking the line out leaves just the lines
        // listed in the row.
        EXPECT_TRUE(lines.takeFirst().startsWith(QLatin1String("Version text: LAN V0"))) << result.out.toStdString();
        EXPECT_EQ(lines, c.lines) << result.out.toStdString();
        // Only the mode and the version were asked.
        const QString log = logOf(sim, QStringLiteral("request 18"));
        // The captured group keeps the number alone, so the codes can be compared without the rest
        // of the log line.
        static const QRegularExpression request(QStringLiteral("request (\\d+) "));
        QStringList codes;
        for (auto it = request.globalMatch(log); it.hasNext();) codes << it.next().captured(1);
        // Order and number count: 85, then 18, and nothing after. This has to be checked before
        // the JSON run, which sends requests of its own to the same simulator.
        EXPECT_EQ(codes, (QStringList{QStringLiteral("85"), QStringLiteral("18")})) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("update of")));

        // The same as one JSON object: the verdict, its text and what a Yes leads to.
        const auto json = runCli({QStringLiteral("--device"), sim.device(), QStringLiteral("firmware"),
                                  QStringLiteral("check"), files.write(c.file, testFile(700)),
                                  QStringLiteral("--target"), c.target, QStringLiteral("--json")});
        EXPECT_EQ(json.exitCode, c.exitCode);
        // Output that is not valid JSON gives an empty object here. The comparison with the target
        // below then fails, even in rows where a false "ok" is expected.
        const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
        EXPECT_EQ(object[QStringLiteral("ok")].toBool(), c.exitCode == 0) << json.out.toStdString();
        EXPECT_TRUE(object[QStringLiteral("version_text")].toString().startsWith(QLatin1String("LAN V0")));
        EXPECT_EQ(object[QStringLiteral("target")].toString(), c.target);
        const QString first = c.lines.first();
        // "Start would ask: ..." becomes ask, "Start would refuse: ..." becomes refuse, and "Start
        // would send ..." falls through to go.
        const QString verdict = first.startsWith(QLatin1String("Start would ask"))      ? QStringLiteral("ask")
                                : first.startsWith(QLatin1String("Start would refuse")) ? QStringLiteral("refuse")
                                                                                        : QStringLiteral("go");
        EXPECT_EQ(object[QStringLiteral("verdict")].toString(), verdict);
        // The plain line is a lead-in followed by the message, while JSON carries the message
        // alone, hence the comparison of the endings.
        EXPECT_TRUE(first.endsWith(object[QStringLiteral("text")].toString())) << json.out.toStdString();
        // Only a question has a continuation, and its plain form is the last line of the row.
        if (verdict == QLatin1String("ask")) {
            EXPECT_TRUE(c.lines.last().endsWith(object[QStringLiteral("after_yes_text")].toString()));
        }
        // A failing check reports an error object in addition to the verdict fields, not in place
        // of them.
        if (c.exitCode != 0) {
            EXPECT_FALSE(object[QStringLiteral("error")].toObject()[QStringLiteral("text")].toString().isEmpty());
        }
    }
}

// Both jobs open the session and ask the mode and the version alike: a device that is not
// there or does not answer ends either with the same message, nothing on standard output.
TEST(FirmwareCheck, CheckAndUpdateFailAlikeBeforeTheFileIsLookedAt) {
    Files files;
    const QString file = files.write(QStringLiteral("POCKET_119.QSW"), testFile(700));
    SimProcess silent({QStringLiteral("--fault"), QStringLiteral("silent")});
    ASSERT_TRUE(silent.started());
    struct Case {
        const char* name;
        QString device;
        // Null where the wording is left open and only has to be the same for both jobs.
        const char* firstLine;
    };
    const Case cases[] = {
        {"nothing there", QStringLiteral("127.0.0.1:%1").arg(unusedPort()), "Access Point QAL Pocket not found!"},
        {"a silent device", silent.device(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList errors;
        // The check runs first, so errors.first() is its message and errors.last() that of the
        // update.
        for (const QString& job : {QStringLiteral("check"), QStringLiteral("update")}) {
            QStringList arguments{QStringLiteral("--device"),
                                  c.device,
                                  QStringLiteral("--timeout"),
                                  QStringLiteral("1000"),
                                  QStringLiteral("firmware"),
                                  job,
                                  file,
                                  QStringLiteral("--target"),
                                  QStringLiteral("pocket")};
            // The check takes no --yes and would end with exit code 2, a usage error, so only the
            // update gets it.
            if (job == QLatin1String("update")) arguments << QStringLiteral("--yes");
            const auto result = runCli(arguments);
            EXPECT_EQ(result.exitCode, 1) << job.toStdString() << "\n" << result.err.toStdString();
            EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
            // Only the first line is kept for the comparison between the jobs.
            errors << result.err.section(QLatin1Char('\n'), 0, 0);
        }
        // Both messages must be there before they are compared; two empty strings would be equal
        // too.
        ASSERT_EQ(errors.size(), 2);
        EXPECT_FALSE(errors.first().isEmpty());
        EXPECT_EQ(errors.first(), errors.last());
        if (c.firstLine) {
            EXPECT_EQ(errors.first(), QString::fromUtf8(c.firstLine));
        }
    }
}

// The arguments alone must be rejected. The file is never created and no simulator is started, so
// a command line that was wrongly accepted would fail later with exit code 1 instead of 2. The
// rows cover a missing target, a missing file, an unknown target, --yes on a check, a wait without
// --verify, and waits that are not a number or are negative.
TEST(FirmwareCheck, UsageErrors) {
    const QList<QStringList> cases = {
        {QStringLiteral("firmware"), QStringLiteral("check"), QStringLiteral("A_FILE_119.QSW")},
        {QStringLiteral("firmware"), QStringLiteral("check"), QStringLiteral("--target"), QStringLiteral("pocket")},
        {QStringLiteral("firmware"), QStringLiteral("check"), QStringLiteral("A_FILE_119.QSW"),
         QStringLiteral("--target"), QStringLiteral("both")},
        {QStringLiteral("firmware"), QStringLiteral("check"), QStringLiteral("A_FILE_119.QSW"),
         QStringLiteral("--target"), QStringLiteral("pocket"), QStringLiteral("--yes")},
        {QStringLiteral("firmware"), QStringLiteral("update"), QStringLiteral("A_FILE_119.QSW"),
         QStringLiteral("--target"), QStringLiteral("pocket"), QStringLiteral("--verify-wait"), QStringLiteral("100")},
        {QStringLiteral("firmware"), QStringLiteral("update"), QStringLiteral("A_FILE_119.QSW"),
         QStringLiteral("--target"), QStringLiteral("pocket"), QStringLiteral("--verify"),
         QStringLiteral("--verify-wait"), QStringLiteral("soon")},
        {QStringLiteral("firmware"), QStringLiteral("update"), QStringLiteral("A_FILE_119.QSW"),
         QStringLiteral("--target"), QStringLiteral("pocket"), QStringLiteral("--verify"),
         QStringLiteral("--verify-wait"), QStringLiteral("-1")},
    };
    for (const auto& args : cases) {
        const auto result = runCli(QStringList{QStringLiteral("--device"), QStringLiteral("127.0.0.1:1")} + args);
        EXPECT_EQ(result.exitCode, 2) << args.join(' ').toStdString() << "\n" << result.err.toStdString();
    }
}

TEST(FirmwareVerify, AsksTheDeviceAgainAfterTheTransfer) {
    struct Case {
        const char* name;
        QStringList sim;
        QString verifyWait_ms;
        int exitCode;
        QString line;  // on stdout (exit 0) or stderr (exit 1)
        // Limit for the whole run, transfer included, and not the verification wait itself. In the
        // restart row the wait is 15000 ms but the limit 14000 ms, so passing shows that the
        // program stopped at the answer and did not sit out the wait.
        qint64 below_ms;
    };
    // The device is away for 1200 ms of a 15000 ms wait in the second row, so it returns in time.
    // In the third it is away for 600000 ms against 1500 ms, so the wait must run out.
    const Case cases[] = {
        {"the device answers at once",
         {},
         QStringLiteral("5000"),
         0,
         QStringLiteral("Verify: Pocket Software active, LAN V03; QAL0012 V119"),
         10000},
        {"the device restarts and comes back",
         {QStringLiteral("--restart-ms"), QStringLiteral("1200")},
         QStringLiteral("15000"),
         0,
         QStringLiteral("Verify: Pocket Software active, LAN V03; QAL0012 V119"),
         14000},
        {"the device does not come back",
         {QStringLiteral("--restart-ms"), QStringLiteral("600000")},
         QStringLiteral("1500"),
         1,
         QStringLiteral("Verify: the device did not answer with its mode and version within 1500 ms."),
         10000},
    };
    Files files;
    const QByteArray contents = testFile(3000);
    const QString path = files.write(QStringLiteral("POCKET_119.QSW"), contents);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimProcess sim(QStringList{QStringLiteral("--clear-ms"), QStringLiteral("100")} + c.sim);
        ASSERT_TRUE(sim.started());
        const auto result = runCli(
            {QStringLiteral("--device"), sim.device(), QStringLiteral("firmware"), QStringLiteral("update"), path,
             QStringLiteral("--target"), QStringLiteral("pocket"), QStringLiteral("--verify"),
             QStringLiteral("--verify-wait"), c.verifyWait_ms, QStringLiteral("--timeout"), QStringLiteral("1000")});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        // Required in the failing row as well: the transfer did finish, and only the verification
        // after it ends the run with exit code 1.
        EXPECT_TRUE(result.out.startsWith(QStringLiteral("File transfer finished successfully!\n")))
            << result.out.toStdString();
        // A good answer is reported on standard output and a missing one on standard error. The
        // added line break makes sure that nothing follows the expected text on its line.
        EXPECT_TRUE((c.exitCode == 0 ? result.out : result.err).contains(c.line + QLatin1Char('\n')))
            << result.out.toStdString() << result.err.toStdString();
        EXPECT_LT(result.elapsed_ms, c.below_ms);
    }
}

}  // namespace
}  // namespace qal::test
