// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's parsers: per-command help, usage errors and the device's address.
// Address cases run qal-pocket inside a network namespace without routes (unshare -rn), where
// any connection other than loopback fails at once.

#include "app/cli_commands.h"
#include "support/processes.h"

#include <QCommandLineOption>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace qal::test {
namespace {

// qal-pocket in a network namespace of its own, QAL_POCKET_DEVICE as given (unset: nullopt).
CliResult runIsolated(const QStringList& arguments, const std::optional<QString>& deviceVariable) {
    // The child starts from the caller's whole environment, so PATH and library settings still
    // apply; just the two variables set below are controlled.
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    // Removed first because a value exported in the developer's shell would otherwise reach the
    // child, and the nullopt cases would test that address in place of the built-in one.
    environment.remove(QStringLiteral("QAL_POCKET_DEVICE"));
    // An optional holding QString() counts as set, so the variable is inserted with an empty
    // value. That keeps "set but empty" apart from "unset", which the address cases rely on.
    if (deviceVariable) environment.insert(QStringLiteral("QAL_POCKET_DEVICE"), *deviceVariable);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    // The -r maps the caller to root in a new user namespace, which is what lets an ordinary user
    // create the network namespace asked for by -n. unshare then executes the program in its own
    // place, so the exit code and output collected are those of qal-pocket.
    process.start(QStringLiteral("unshare"),
                  QStringList{QStringLiteral("-rn"), QStringLiteral(QAL_POCKET_BIN)} + arguments);
    return finishCli(process);
}

// Tries the same unshare flags on a trivial command. QProcess::execute returns a negative number
// when the program cannot start or crashes, so a system without unshare gives false just like one
// that forbids namespaces.
bool namespacesWork() {
    return QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("true")}) == 0;
}

TEST(CommandLine, EachCommandHasItsOwnHelp) {
    struct Case {
        QStringList words;
        // Compared as a prefix of the output. Where the text ends in a newline, as for info, the
        // whole usage line is fixed; elsewhere further options may follow it.
        const char* usage;
        const char* option;  // one of its options
    };
    const Case cases[] = {
        {{"info"}, "Usage: qal-pocket info [--json]\n", "--device"},
        {{"recorder", "list"}, "Usage: qal-pocket recorder list [--json]\n", "--device"},
        {{"recorder", "copy"}, "Usage: qal-pocket recorder copy ROW|--all", "--raw"},
        {{"firmware", "update"}, "Usage: qal-pocket firmware update FILE", "--verify"},
        {{"firmware", "check"}, "Usage: qal-pocket firmware check FILE", "--target"},
        {{"memory", "read"}, "Usage: qal-pocket memory read -o FILE", "--output"},
        {{"memory", "write"}, "Usage: qal-pocket memory write FILE", "--device"},
        {{"memory", "clear"}, "Usage: qal-pocket memory clear", "--yes"},
        {{"memory", "show"}, "Usage: qal-pocket memory show FILE", "--csv"},
        {{"screen"}, "Usage: qal-pocket screen", "--frame-colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.join(' ').toStdString());
        const CliResult result = runCli(c.words + QStringList{QStringLiteral("--help")});
        EXPECT_EQ(result.exitCode, 0);
        // startsWith also means that nothing, not even a warning, may come before the usage line
        // on standard output.
        EXPECT_TRUE(result.out.startsWith(QString::fromUtf8(c.usage))) << result.out.toStdString();
        EXPECT_TRUE(result.out.contains(QString::fromUtf8(c.option))) << result.out.toStdString();
        // The example has to invoke the same command: for {"memory", "show"} the help must contain
        // "Example:", a line break and "  qal-pocket memory show".
        EXPECT_TRUE(result.out.contains(QStringLiteral("Example:\n  qal-pocket ") + c.words.join(' ')))
            << result.out.toStdString();
    }
    const CliResult global = runCli({QStringLiteral("--help")});
    EXPECT_EQ(global.exitCode, 0);
    EXPECT_TRUE(global.out.contains(QStringLiteral("memory show FILE"))) << global.out.toStdString();
}

// Every option a command takes besides the session's shows in its synopsis, and so in the
// program's help.
TEST(CommandLine, EverySynopsisShowsEveryOptionOfItsCommand) {
    const CliResult global = runCli({QStringLiteral("--help")});
    ASSERT_EQ(global.exitCode, 0);
    // Walks the program's own command table, so a command added there is checked here without an
    // edit to this test.
    for (const CliCommand& command : cliCommands()) {
        const QString synopsis = QString::fromUtf8(command.synopsis);
        SCOPED_TRACE(synopsis.toStdString());
        // The two leading spaces and the newline tie the match to the end of a line, so a synopsis
        // followed by extra text in the global help does not count.
        EXPECT_TRUE(global.out.contains(QStringLiteral("  ") + synopsis + QLatin1Char('\n')));
        // addOptions may be null for a command without options of its own; its synopsis has been
        // checked by then, and calling through it would fail.
        if (!command.addOptions) continue;
        CliOptions list;
        command.addOptions(list);
        // An option may be bounded by a space, a bracket, a bar or either end of the text. In
        // "recorder copy ROW|--all [--raw] [-o DIR]", --all is found between a bar and a space,
        // and -o between a bracket and a space.
        auto shown = [&synopsis](const QString& option) {
            // As a word of its own: "--verify" is not found in "--verify-wait".
            return synopsis.contains(
                QRegularExpression(QStringLiteral("(^|[ \\[|])%1($|[ \\]|])").arg(QRegularExpression::escape(option))));
        };
        int options = 0;
        for (const QCommandLineOption& option : list.options()) {
            ++options;
            const QStringList names = option.names();
            // One spelling is enough: a synopsis showing only the short form of an option passes
            // although its long name does not appear.
            EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                                    [&](const QString& name) {
                                        // QCommandLineOption::names() gives names without dashes,
                                        // so they are put back by length: "o" becomes "-o" and
                                        // "raw" becomes "--raw".
                                        return shown((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) +
                                                     name);
                                    }))
                << "--" << names.constLast().toStdString();
        }
        // Without this, a command whose addOptions registers nothing would pass with the loop
        // above never entered.
        EXPECT_GT(options, 0);
    }
}

// One line saying what is wrong, then the command's usage line; nothing connects.
TEST(CommandLine, UsageErrorsNameTheProblemAndTheUsage) {
    struct Case {
        QStringList arguments;
        const char* problem;  // part of the first line
        const char* usage;    // the second line (empty: the program's hint)
    };
    // Several cases use an option that is valid elsewhere, such as --raw for recorder copy, to
    // show that each command accepts just its own. The row "-1" must be reported as a bad row
    // number, not as an unknown option "1".
    const Case cases[] = {
        {{"info", "--raw"}, "Unknown option 'raw'", "Usage: qal-pocket info"},
        {{"info", "--csv", "--all"}, "Unknown option", "Usage: qal-pocket info"},
        {{"info", "extra"}, "takes no arguments", "Usage: qal-pocket info"},
        {{"recorder", "copy", "-1"},
         "not a row number: -1",
         "Usage: qal-pocket recorder copy ROW|--all [--raw] [-o DIR]"},
        {{"recorder", "copy", "1", "--all"},
         "--all takes no row",
         "Usage: qal-pocket recorder copy ROW|--all [--raw] [-o DIR]"},
        {{"recorder", "list", "--raw"}, "Unknown option 'raw'", "Usage: qal-pocket recorder list"},
        {{"memory", "show"}, "needs one FILE", "Usage: qal-pocket memory show FILE [--csv]"},
        {{"memory", "write", "a.Mem", "--yes"}, "Unknown option 'yes'", "Usage: qal-pocket memory write FILE"},
        {{"screen", "--target", "lan"}, "Unknown option 'target'", "Usage: qal-pocket screen"},
        {{"firmware", "update", "X.QSW", "--target"},
         "Missing value after '--target'",
         "Usage: qal-pocket firmware update"},
        {{"screen", "-o"}, "Missing value after '-o'", "Usage: qal-pocket screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliResult result = runCli(c.arguments);
        // Exit code 2 marks a usage error; a failed connection gives 1, as the address cases below
        // show, so the two cannot be confused.
        EXPECT_EQ(result.exitCode, 2);
        // trimmed() drops the final newline, which would otherwise make split() return a third,
        // empty entry and upset the count.
        const QStringList lines = result.err.trimmed().split(QLatin1Char('\n'));
        // An ASSERT because lines[0] and lines[1] are indexed next; with fewer lines the test has
        // to stop here.
        ASSERT_EQ(lines.size(), 2) << result.err.toStdString();
        EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.problem))) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith(QString::fromUtf8(c.usage))) << lines[1].toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
}

TEST(CommandLine, UnknownCommandsAndJobs) {
    // The last, empty entry is the case of no command word at all. It is not run as it is: the
    // loop replaces it with options alone, a device address and an unknown --bogus.
    const QList<QStringList> cases = {{"frobnicate"}, {"memory"}, {"memory", "format"}, {"recorder", "play"}, {}};
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const CliResult result =
            runCli(arguments.isEmpty() ? QStringList{QStringLiteral("--device"), QStringLiteral("127.0.0.1:1"),
                                                     QStringLiteral("--bogus")}
                                       : arguments);
        EXPECT_EQ(result.exitCode, 2) << result.err.toStdString();
        EXPECT_FALSE(result.err.isEmpty());
    }
    // A group without its job lists the group's usage lines.
    const CliResult memory = runCli({QStringLiteral("memory")});
    EXPECT_TRUE(memory.err.contains(QStringLiteral("Usage: qal-pocket memory read -o FILE")));
    EXPECT_TRUE(memory.err.contains(QStringLiteral("Usage: qal-pocket memory show FILE")));
}

// A group asked for its help lists its jobs on standard output and succeeds; without the
// question it stays a usage error.
TEST(CommandLine, AGroupGivenHelpListsItsJobs) {
    std::map<QString, QStringList> groups;  // "memory" -> its jobs' usage lines
    for (const CliCommand& command : cliCommands()) {
        const QStringList words = QString::fromUtf8(command.name).split(QLatin1Char(' '));
        // Only two-word names form a group: "memory show" files its usage under "memory", while
        // single words such as "info" are passed over.
        if (words.size() == 2)
            groups[words.first()] << QStringLiteral("Usage: qal-pocket ") + QString::fromUtf8(command.synopsis);
    }
    // A new group in the command table makes this fail until the number is raised; it also keeps
    // the loop below from passing over an empty map.
    ASSERT_EQ(groups.size(), 3u);  // recorder, firmware, memory
    for (const auto& [group, usages] : groups) {
        for (const QString& help : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            SCOPED_TRACE((group + QLatin1Char(' ') + help).toStdString());
            const CliResult result = runCli({group, help});
            EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
            EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
            for (const QString& usage : usages)
                EXPECT_TRUE(result.out.contains(usage + QLatin1Char('\n'))) << result.out.toStdString();
        }
        SCOPED_TRACE(group.toStdString());
        // The same usage lines as with --help, but now on standard error with exit code 2, and
        // standard output stays empty.
        const CliResult bare = runCli({group});
        EXPECT_EQ(bare.exitCode, 2);
        EXPECT_TRUE(bare.out.isEmpty()) << bare.out.toStdString();
        EXPECT_TRUE(bare.err.contains(QStringLiteral("which job?"))) << bare.err.toStdString();
        for (const QString& usage : usages) EXPECT_TRUE(bare.err.contains(usage)) << bare.err.toStdString();
        // An unknown job is not helped by --help.
        const CliResult unknown = runCli({group, QStringLiteral("frobnicate"), QStringLiteral("--help")});
        // The --help at the end must not turn the wrong job name into a success.
        EXPECT_EQ(unknown.exitCode, 2);
        EXPECT_TRUE(unknown.err.contains(QStringLiteral("unknown job: frobnicate"))) << unknown.err.toStdString();
    }
}

TEST(CommandLine, AddressesGivenEmptyOrMalformedAreRefusedBeforeConnecting) {
    // Skipped rather than failed where namespaces are not permitted, since every case below runs
    // through unshare.
    if (!namespacesWork()) GTEST_SKIP() << "no network namespaces here";
    struct Case {
        const char* name;
        QStringList arguments;
        std::optional<QString> variable;
        int exitCode;
        const char* err;
    };
    const Case cases[] = {
        {"empty --device", {"--device", "", "info"}, std::nullopt, 2, "--device: no address given"},
        {"empty --device does not fall back",
         {"--device", "", "info"},
         QStringLiteral("127.0.0.1:1"),
         2,
         "--device: no address given"},
        {"--device=", {"--device=", "info"}, std::nullopt, 2, "--device: no address given"},
        {"port out of range", {"--device", "127.0.0.1:99999", "info"}, std::nullopt, 2, "not a device address"},
        {"two colons", {"--device", "a:1:2", "info"}, std::nullopt, 2, "not a device address"},
        {"empty variable", {"info"}, QString(), 2, "QAL_POCKET_DEVICE: no address given"},
        {"malformed variable", {"info"}, QStringLiteral("host:port"), 2, "QAL_POCKET_DEVICE: not a device address"},
        // The built-in address: the namespace has no route, so it fails at once.
        {"no address at all", {"info"}, std::nullopt, 1, "Access Point QAL Pocket not found!"},
        {"--device before the variable",
         {"--device", "127.0.0.1:1", "info"},
         QStringLiteral("bad:port"),
         1,
         "Access Point QAL Pocket not found!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = runIsolated(c.arguments, c.variable);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.err))) << result.err.toStdString();
        if (c.exitCode == 2) {
            // "not found" belongs to the message of a failed connection, so its absence shows that
            // the refusal came first.
            EXPECT_FALSE(result.err.contains(QStringLiteral("not found"))) << result.err.toStdString();
            EXPECT_TRUE(result.err.contains(QStringLiteral("Usage: qal-pocket info"))) << result.err.toStdString();
        }
    }
}

}  // namespace
}  // namespace qal::test
