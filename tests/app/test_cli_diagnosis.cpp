// SPDX-License-Identifier: GPL-3.0-or-later
// Where and why a job failed, the frame log, --timeout and --verbose, against pocket-sim on
// loopback.

#include "support/processes.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qal::test {
namespace {

// qal-pocket with extra environment variables (the loopback guard stays).
CliResult runWithEnvironment(const QStringList& arguments, const QStringList& variables) {
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    // Set before the caller's variables, so a run without --device goes to port 1 on loopback and
    // not to the built-in address, unless the caller's list names this variable again.
    environment.insert(QStringLiteral("QAL_POCKET_DEVICE"), QStringLiteral("127.0.0.1:1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Each entry is NAME=value and is split at its first equals sign only.
    // QT_LOGGING_RULES=qal.link.debug=true gives the name QT_LOGGING_RULES and the value
    // qal.link.debug=true, second sign kept.
    for (const QString& variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QAL_POCKET_BIN), arguments);
    return finishCli(process);
}

const QStringList kFactory{QStringLiteral("--image"), QStringLiteral("factory")};

// Runs info once per case and looks in standard error for two neighbouring lines: the system's
// text, then the address with the reason.
TEST(Diagnosis, TheSystemsTextThenWhereAndWhy) {
    struct Case {
        const char* name;
        QStringList simOptions;  // empty: no device on the port
        QStringList jobOptions;
        QString text;  // the system's text, first line
        QString why;   // the second line after "127.0.0.1:PORT: "
        // Upper limit for the whole run, in milliseconds. With --timeout 1000 the limit of 2900
        // shows the option was used, since the default waits 3000. For a closed or reset
        // connection the same limit shows that the failure is reported at once and not after that
        // wait.
        qint64 below_ms;
    };
    const Case cases[] = {
        {"nothing listens",
         {},
         {},
         QStringLiteral("Access Point QAL Pocket not found!"),
         QStringLiteral("Connection refused"),
         5000},
        {"silent device",
         {QStringLiteral("--fault"), QStringLiteral("silent")},
         {QStringLiteral("--timeout"), QStringLiteral("1000")},
         QStringLiteral("Timeout: Device doesn't respond!"),
         QStringLiteral("no answer within 1000 ms"),
         2900},
        {"silent device, default time-out",
         {QStringLiteral("--fault"), QStringLiteral("silent")},
         {},
         QStringLiteral("Timeout: Device doesn't respond!"),
         QStringLiteral("no answer within 3000 ms"),
         10000},
        {"closed by the device",
         {QStringLiteral("--fault"), QStringLiteral("close-after=1")},
         {},
         QStringLiteral("QAL doesn't respond to WLAN!"),
         QStringLiteral("the device closed or reset the connection"),
         2900},
        {"reset by the device",
         {QStringLiteral("--fault"), QStringLiteral("reset-at=2")},
         {},
         QStringLiteral("QAL doesn't respond to WLAN!"),
         QStringLiteral("the device closed or reset the connection"),
         2900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Owned by the loop body, so each case that needs a simulator gets a fresh one, and it is
        // gone before the next case starts.
        std::unique_ptr<SimProcess> sim;
        // Stands only for the case without simulator options; otherwise the simulator's own
        // address replaces it.
        QString device = QStringLiteral("127.0.0.1:%1").arg(unusedPort());
        if (!c.simOptions.isEmpty()) {
            sim = std::make_unique<SimProcess>(kFactory + c.simOptions);
            ASSERT_TRUE(sim->started());
            device = sim->device();
        }
        const auto result =
            runCli(QStringList{QStringLiteral("--device"), device, QStringLiteral("info")} + c.jobOptions);
        EXPECT_EQ(result.exitCode, 1);
        const QStringList lines = result.err.trimmed().split(QLatin1Char('\n'));
        // The text must be a complete line, but other lines may come before it. A missing line
        // gives -1, and the two assertions below stop the test before a line outside the list is
        // read.
        const auto at = lines.indexOf(c.text);
        ASSERT_GE(at, 0) << result.err.toStdString();
        ASSERT_LT(at + 1, lines.size()) << result.err.toStdString();
        EXPECT_TRUE(lines.at(at + 1).startsWith(device + QStringLiteral(": ") + c.why)) << result.err.toStdString();
        EXPECT_LT(result.elapsed_ms, c.below_ms);
    }
}

// Both ways of switching the trace on must give the same frames, and neither may change what info
// prints on standard output.
TEST(Diagnosis, TraceShowsTheFramesOfInfo) {
    SimProcess sim(kFactory);
    ASSERT_TRUE(sim.started());
    // --trace, or the log category switched on from outside.
    const std::pair<QStringList, QStringList> ways[] = {
        {{QStringLiteral("--trace")}, {}},
        {{}, {QStringLiteral("QT_LOGGING_RULES=qal.link.debug=true")}},
    };
    for (const auto& [options, environment] : ways) {
        SCOPED_TRACE((options + environment).join(' ').toStdString());
        const auto result = runWithEnvironment(
            QStringList{QStringLiteral("--device"), sim.device(), QStringLiteral("info")} + options, environment);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.out, QStringLiteral("Factory Image active\nLAN V03; QAL0012 V119\n"));
        // time, direction, length, hex: the mode query and its answer 90, the version query
        // and its code-18 item.
        static const QRegularExpression line(
            QStringLiteral("^qal\\.link: \\d+\\.\\d{6} (sent|received) (\\d+) bytes: ([0-9a-f]{2}( [0-9a-f]{2})*)$"),
            QRegularExpression::MultilineOption);
        QStringList frames;
        // The pattern matches line by line, so other messages in standard error are passed over.
        for (auto it = line.globalMatch(result.err); it.hasNext();) {
            const auto match = it.next();
            // Bytes are two hex digits with one space between them, so the number of pieces must
            // equal the length the line states: 3 bytes is followed by three pairs.
            EXPECT_EQ(match.captured(3).split(QLatin1Char(' ')).size(), match.captured(2).toInt());
            // Keeps the direction and the first byte, such as "sent 55"; that is enough to tell
            // the queries apart.
            frames << match.captured(1) + QLatin1Char(' ') + match.captured(3).left(2);
        }
        // Stops here when frames are missing, because the checks below read the first four by
        // index.
        ASSERT_GE(frames.size(), 4) << result.err.toStdString();
        // The trace is in hex: 55 is 85, the mode query, and 12 further down is 18, the version
        // query.
        EXPECT_EQ(frames.at(0), QStringLiteral("sent 55"));
        EXPECT_TRUE(frames.at(1).startsWith(QLatin1String("received")));
        EXPECT_EQ(frames.at(2), QStringLiteral("sent 12"));
        EXPECT_TRUE(frames.at(3).startsWith(QLatin1String("received")));
        // 5a is 90, followed by three zero bytes. Other bytes may stand before it, but the match
        // cannot run into the next line, as the character class holds no line break.
        EXPECT_TRUE(
            result.err.contains(QRegularExpression(QStringLiteral("received \\d+ bytes: [0-9a-f ]*5a 00 00 00"))))
            << result.err.toStdString();
    }
    // Without either: no frame lines.
    const auto quiet = runCli({QStringLiteral("--device"), sim.device(), QStringLiteral("info")});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_FALSE(quiet.err.contains(QStringLiteral("qal.link"))) << quiet.err.toStdString();
}

TEST(Diagnosis, VerboseNamesTheSteps) {
    SimProcess sim(kFactory);
    ASSERT_TRUE(sim.started());
    const auto result =
        runCli({QStringLiteral("--device"), sim.device(), QStringLiteral("info"), QStringLiteral("--verbose")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("Factory Image active\nLAN V03; QAL0012 V119\n"));
    // Each step carries the program's name as prefix. Their order is not checked, and the first
    // stops before the port because that differs from run to run.
    for (const char* step : {"device 127.0.0.1:", "probing the device", "connection open", "mode query (85)",
                             "exchange ended: factory image runs", "version query (18)", "version text: LAN V03"})
        EXPECT_TRUE(result.err.contains(QStringLiteral("qal-pocket: ") + QLatin1String(step)))
            << step << "\n"
            << result.err.toStdString();
}

// Some values fail by their form, such as 1.5, 1e3 and 3000ms, others by their size: 999 is
// refused while 1000 is used above.
TEST(Diagnosis, MalformedTimeoutIsAUsageError) {
    for (const char* value : {"", "abc", "0", "-5", "999", "1.5", "1e3", "600001", "3000ms"}) {
        SCOPED_TRACE(value);
        // Port 1 on loopback makes a wrongly accepted value visible: the run would go on to
        // connect and end with another exit code and message.
        const auto result = runCli({QStringLiteral("--device"), QStringLiteral("127.0.0.1:1"), QStringLiteral("info"),
                                    QStringLiteral("--timeout"), QString::fromLatin1(value)});
        EXPECT_EQ(result.exitCode, 2);
        const QString first = result.err.section(QLatin1Char('\n'), 0, 0);
        EXPECT_TRUE(first.startsWith(QStringLiteral("qal-pocket info: ")) &&
                    first.contains(QStringLiteral("--timeout")))
            << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("Usage: qal-pocket info"))) << result.err.toStdString();
        EXPECT_FALSE(result.err.contains(QStringLiteral("not found"))) << "nothing connects";
    }
}

}  // namespace
}  // namespace qal::test
