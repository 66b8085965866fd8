// SPDX-License-Identifier: GPL-3.0-or-later
// `qal-pocket info` against pocket-sim on loopback.

#include "support/processes.h"

#include <gtest/gtest.h>

namespace qal::test {
namespace {

// The simulator set-up behind the text "LAN V03; QAL0012 V119": LAN version 0x03 prints as two hex
// digits, device number 0x0012 as four, and firmware 0x0119 loses its leading zero. Tests append
// their own options to this list, so a value changed here changes what the first test must expect.
const QStringList kFactory{QStringLiteral("--image"),
                           QStringLiteral("factory"),
                           QStringLiteral("--lan-version"),
                           QStringLiteral("0x03"),
                           QStringLiteral("--device-number"),
                           QStringLiteral("0x0012"),
                           QStringLiteral("--firmware-version"),
                           QStringLiteral("0x0119")};

// Leaves the command's time-out at its default; the fault cases need their own and call runCli
// directly.
CliResult info(const SimProcess& sim) {
    return runCli({QStringLiteral("--device"), sim.device(), QStringLiteral("info")});
}

TEST(InfoCommand, ReportsModeAndVersionHoweverTheRepliesAreCut) {
    struct Case {
        const char* name;
        QStringList extra;
    };
    // The same replies are cut in four ways and must give the same text, so a reader that takes
    // one read for one frame fails on the split or the coalesced rows.
    const Case cases[] = {
        {"whole frames", {}},
        {"one byte per read", {QStringLiteral("--split"), QStringLiteral("1")}},
        {"three bytes per read", {QStringLiteral("--split"), QStringLiteral("3")}},
        {"frames coalesced", {QStringLiteral("--coalesce")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimProcess sim(kFactory + c.extra);
        ASSERT_TRUE(sim.started());
        const auto result = info(sim);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.out, QStringLiteral("Factory Image active\nLAN V03; QAL0012 V119\n"));
    }
}

TEST(InfoCommand, PocketSoftwareAndLongVersion) {
    // LAN version and device number are not given, so the V03 and QAL0012 expected below rest on
    // the simulator's defaults. Firmware 0x1234 uses all four digits, where 0x0119 prints as V119.
    SimProcess sim({QStringLiteral("--image"), QStringLiteral("pocket"), QStringLiteral("--firmware-version"),
                    QStringLiteral("0x1234")});
    ASSERT_TRUE(sim.started());
    const auto result = info(sim);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, QStringLiteral("Pocket Software active\nLAN V03; QAL0012 V1234\n"));
}

TEST(InfoCommand, Faults) {
    struct Case {
        const char* name;
        QString fault;
        QString message;
        // A lower bound that shows the time-out was really waited for: 900 against a time-out of
        // 1000 ms leaves 100 ms of slack. With 0 the check has no effect.
        qint64 atLeast_ms;
        // A closed connection ends the job without waiting out the time-out: it is long (20 s)
        // there, and the job ends well within it however loaded the machine.
        qint64 below_ms = 60000;
    };
    const Case cases[] = {
        {"silent device", QStringLiteral("silent"), QStringLiteral("Timeout: Device doesn't respond!"), 900},
        {"closes at once", QStringLiteral("close-after=0"), QStringLiteral("QAL doesn't respond to WLAN!"), 0, 10000},
        {"closes before the version", QStringLiteral("close-after=1"), QStringLiteral("QAL doesn't respond to WLAN!"),
         0, 10000},
        {"over-long frame", QStringLiteral("overlong-frame"), QStringLiteral("Device mode not recognised!"), 0},
        {"unknown code", QStringLiteral("unknown-code"), QStringLiteral("Device mode not recognised!"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimProcess sim(kFactory + QStringList{QStringLiteral("--fault"), c.fault});
        ASSERT_TRUE(sim.started());
        // The silent device with the shortest time-out the command takes (the default is the
        // diagnosis test's), the closing ones with a long one.
        const QString timeout = c.below_ms < 60000 ? QStringLiteral("20000") : QStringLiteral("1000");
        // The limit in below_ms also picks the time-out. A closing device gets 20000 ms and must
        // be done in under 10000, so the closed connection, not the time-out, ended the job.
        const auto result = runCli(
            {QStringLiteral("--device"), sim.device(), QStringLiteral("info"), QStringLiteral("--timeout"), timeout});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
        EXPECT_GE(result.elapsed_ms, c.atLeast_ms);
        EXPECT_LT(result.elapsed_ms, c.below_ms);
    }
}

TEST(InfoCommand, NoDevice) {
    const auto result =
        runCli({QStringLiteral("--device"), QStringLiteral("127.0.0.1:%1").arg(unusedPort()), QStringLiteral("info")});
    EXPECT_EQ(result.exitCode, 1);
    // The system's text, then where and why.
    const QStringList lines = result.err.trimmed().split(QLatin1Char('\n'));
    // Stops the test here on any other count, because lines[0] and lines[1] are read next.
    ASSERT_EQ(lines.size(), 2) << result.err.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Access Point QAL Pocket not found!"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("127.0.0.1:"))) << lines[1].toStdString();
    EXPECT_TRUE(result.out.isEmpty());
}

TEST(InfoCommand, UsageErrors) {
    // Port 99999 is above the TCP limit of 65535; the other rows are an unknown command and a
    // surplus argument. Exit code 2 sets these apart from device failures, which give 1, and no
    // simulator is needed.
    const QList<QStringList> cases = {
        {QStringLiteral("--device"), QStringLiteral("127.0.0.1:99999"), QStringLiteral("info")},
        {QStringLiteral("frobnicate")},
        {QStringLiteral("info"), QStringLiteral("extra")},
    };
    for (const auto& args : cases) {
        const auto result = runCli(args);
        EXPECT_EQ(result.exitCode, 2) << args.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace qal::test
