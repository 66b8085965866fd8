// SPDX-License-Identifier: GPL-3.0-or-later
// Shell completion written from the command table: every command and option the program's
// help lists is offered by each shell's script, and the scripts complete what they should
// when a shell runs them (bash with bash-completion, fish, zsh with its completion functions
// replaced by ones that print what they were asked for).

#include "app/completion.h"
#include "support/processes.h"
#include "support/test_files.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace qal::test {
namespace {

// Calls the writer directly, without starting the program. A name it refuses fails the
// expectation, but the text is still returned, so the calling test goes on and reports its own
// failures as well.
QString script(const QString& shell) {
    QString text;
    QTextStream out(&text);
    EXPECT_TRUE(writeCompletion(shell, out)) << shell.toStdString();
    return text;
}

// The option names `qal-pocket [COMMAND] --help` lists at the start of its option lines.
QStringList helpOptions(const QString& command) {
    // The empty command gives no words and so asks for the program's own help; "memory read"
    // becomes the arguments memory, read and --help.
    QStringList arguments = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    arguments << QStringLiteral("--help");
    const CliResult result = runCli(arguments);
    EXPECT_EQ(result.exitCode, 0) << command.toStdString();
    // Exactly two blanks and then a dash: a line such as "  -o, --output FILE" gives -o and
    // --output, while descriptions continued further to the right do not match.
    static const QRegularExpression line(QStringLiteral("^  (-[\\w-]+)(?:, (-[\\w-]+))?"),
                                         QRegularExpression::MultilineOption);
    QStringList names;
    for (auto it = line.globalMatch(result.out); it.hasNext();) {
        const auto match = it.next();
        names << match.captured(1);
        // Without this check an option with a single spelling would add an empty name to the list.
        if (match.hasCaptured(2)) names << match.captured(2);
    }
    return names;
}

// The commands `qal-pocket --help` lists ("  memory read FILE …" → "memory read").
QStringList helpCommands() {
    const CliResult result = runCli({QStringLiteral("--help")});
    // Keeps only the text between the first "Commands" and the "Options:" heading, so that words
    // elsewhere in the help are not taken for commands.
    const QString commands =
        result.out.section(QStringLiteral("Commands"), 1).section(QStringLiteral("\nOptions:"), 0, 0);
    // One or two lower-case words, parted by a single blank. An upper-case FILE ends the name, and
    // so does the wider gap before a description. The look-ahead wants a blank or the line's end,
    // so half a word is not accepted.
    static const QRegularExpression line(QStringLiteral("^  ([a-z]+(?: [a-z]+)?)(?= |$)"),
                                         QRegularExpression::MultilineOption);
    QStringList names;
    for (auto it = line.globalMatch(commands); it.hasNext();) names << it.next().captured(1);
    return names;
}

// Where each script lists a command's options: bash's `"memory read") options="…"`, zsh's
// `("memory read") described=(…)`, fish's `complete … -n "__qal_pocket_is 'memory read'" …`.
QString optionsPart(const QString& shell, const QString& text, const QString& command) {
    // Stays empty when the script has no entry for the command, which the caller treats as a
    // failure. For fish it collects several lines, as each complete line describes its own option.
    QString part;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString quoted = QStringLiteral("\"%1\"").arg(command);
        // The closing quote is part of each pattern, so "memory" does not pick up the lines of
        // "memory read". The program's own options have an empty name, written as '' in zsh and as
        // an empty pair of double quotes in bash. In fish the condition stands in mid-line, hence
        // contains(); asking for -d leaves out lines without a description.
        if ((shell == QLatin1String("bash") && line.trimmed().startsWith(quoted + QStringLiteral(") options="))) ||
            (shell == QLatin1String("zsh") &&
             line.trimmed().startsWith(
                 QStringLiteral("(%1) described=").arg(command.isEmpty() ? QStringLiteral("''") : quoted))) ||
            (shell == QLatin1String("fish") && line.contains(QStringLiteral("__qal_pocket_is '%1'").arg(command)) &&
             line.contains(QLatin1String(" -d "))))
            part += line + QLatin1Char('\n');
    }
    return part;
}

// Looks for the option in the notation of each shell, with a delimiter after the name so that a
// shorter option is not found inside a longer one.
bool offers(const QString& shell, const QString& part, const QString& option) {
    if (shell == QLatin1String("fish")) {
        const bool isLong = option.startsWith(QLatin1String("--"));
        // fish names options without their dashes: --output is looked for as " -l output " and -o
        // as " -s o ".
        return part.contains(QStringLiteral(" %1 %2 ").arg(isLong ? QStringLiteral("-l") : QStringLiteral("-s"),
                                                           option.mid(isLong ? 2 : 1)));
    }
    if (shell == QLatin1String("zsh")) return part.contains(QStringLiteral("'%1:").arg(option));
    // Split at the double quotes, the bash line has the command in field 1 and the option list in
    // field 3. The blanks put around the list let its first and last option match as whole words
    // too.
    return QStringLiteral(" %1 ")
        .arg(part.section(QLatin1Char('"'), 3, 3))
        .contains(QStringLiteral(" %1 ").arg(option));
}

const QStringList kShells{QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("fish")};

TEST(Completion, EveryCommandAndOptionOfTheHelpIsOffered) {
    const QStringList commands = helpCommands();
    // With an empty or cut-off command list the loops below would pass without checking much.
    ASSERT_GE(commands.size(), 12) << "the help's command list was not read";
    for (const QString& shell : kShells) {
        const QString text = script(shell);
        // The empty string in front stands for the program without a command, so its general
        // options are checked in the same way.
        for (const QString& command : QStringList{QString()} + commands) {
            const QStringList options = helpOptions(command);
            ASSERT_FALSE(options.isEmpty()) << command.toStdString();
            // Searching only this command's part keeps an option of another command from hiding a
            // gap here.
            const QString part = optionsPart(shell, text, command);
            ASSERT_FALSE(part.isEmpty()) << shell.toStdString() << ": no options for \"" << command.toStdString()
                                         << '"';
            for (const QString& option : options)
                EXPECT_TRUE(offers(shell, part, option))
                    << shell.toStdString() << ": \"" << command.toStdString() << "\" lacks " << option.toStdString();
            // Each word of the command is offered as one.
            for (const QString& word : command.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word))))
                    << shell.toStdString() << ": " << word.toStdString();
        }
        // The window's --screenshot is for the README's pictures, not for users.
        EXPECT_FALSE(text.contains(QLatin1String("screenshot"))) << shell.toStdString();
    }
}

// A refused shell must leave standard output empty, because users redirect it into a file. For a
// known shell the program has to print exactly what the writer gives when called directly, which
// lets the other tests use script() in place of the program.
TEST(Completion, UnknownShellIsAUsageError) {
    const CliResult result = runCli({QStringLiteral("--completion"), QStringLiteral("tcsh")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.out.isEmpty());
    const CliResult bash = runCli({QStringLiteral("--completion"), QStringLiteral("bash")});
    EXPECT_EQ(bash.exitCode, 0);
    EXPECT_EQ(bash.out, script(QStringLiteral("bash")));
}

TEST(Completion, ManPageSynopsisHasEveryCommand) {
    // The man page's synopsis comes from the same writer as the scripts, under the name scdoc.
    const QString text = script(QStringLiteral("scdoc"));
    // The commands on files only take no --device.
    const QStringList onFiles{QStringLiteral("memory show"), QStringLiteral("memory import"),
                              QStringLiteral("memory diff")};
    for (const QString& command : helpCommands()) {
        // The whole start of the synopsis line is compared, so a file command that wrongly shows
        // --device fails, and so does a device command that lacks it.
        const QString head = onFiles.contains(command)
                                 ? QStringLiteral("*qal-pocket* *%1*")
                                 : QStringLiteral("*qal-pocket* [*--device* _HOST_[:_PORT_]] *%1*");
        EXPECT_TRUE(text.contains(head.arg(command))) << command.toStdString();
    }
    // Two samples of the notation: a required option stands bare, an optional one in brackets, and
    // fixed values are parted by a bar.
    EXPECT_TRUE(text.contains(QLatin1String("*memory read* *-o* _FILE_ [*--json*]")));
    EXPECT_TRUE(text.contains(QLatin1String("*--target* *pocket*|*lan*")));
}

// ---- the scripts run by their shells ------------------------------------------------------

// A folder with files of each kind the commands take, in the spellings people use.
struct Folder : TempFiles {
    // The completions go by name alone, so one byte of content is enough. The folder "sub" is
    // there for commands that take a folder, and because file completion offers folders as well,
    // as a way to the files in them.
    Folder() {
        for (const char* name :
             {"a.mem", "b.Mem", "c.MEM", "notes.txt", "POCKET_119.QSW", "lan.bin", "slots.csv", "shot.png"})
            write(QString::fromLatin1(name), "x");
        QDir(dir.path()).mkdir(QStringLiteral("sub"));
    }
};

// exitCode stays at -1 when the shell could not be started or did not finish in time, so a check
// for 0 fails in those cases too.
struct ShellRun {
    int exitCode = -1;
    QSet<QString> words;
    QString output;
};

ShellRun runShell(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    ShellRun run;
    // The second wait lets the killed shell really end before the QProcess is destroyed.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    // Error output is added so that a failing test shows what the shell complained about. Its
    // lines end up among the words as well, which does no harm as the tests look for exact words.
    run.output = QString::fromUtf8(process.readAllStandardOutput()) + QString::fromUtf8(process.readAllStandardError());
    // A copy of each line, as it is shortened below. Skipping empty parts also drops the blank
    // line that bash's printf writes when there are no completions.
    for (QString line : run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.section(QLatin1Char('\t'), 0, 0);  // fish: "word<TAB>description"
        run.words.insert(line);
        // Both spellings are kept, so one expected "sub" holds for bash, which gives the bare
        // name, and for fish.
        if (line.endsWith(QLatin1Char('/'))) run.words.insert(line.chopped(1));  // fish: "sub/"
    }
    return run;
}

// The words after "qal-pocket": the last one is being completed.
ShellRun completeBash(const Folder& folder, const QStringList& words) {
    // Calls the completion function as bash would on Tab, with the COMP_ variables filled in by
    // hand. After -c and the code, the path becomes $0 and the words "$@". For memory, write and
    // an empty word, COMP_WORDS has four entries and COMP_CWORD is 3; the quotes keep the empty
    // word, which stands for a Tab after a blank. Without bash-completion the code exits with 3,
    // so the test fails instead of passing on an empty answer.
    const QString path = folder.dir.filePath(QStringLiteral("completion.bash"));
    writeFile(path, script(QStringLiteral("bash")).toUtf8());
    const QString code = QStringLiteral(
        "source /usr/share/bash-completion/bash_completion || exit 3\n"
        "source \"$0\"\n"
        "COMP_WORDS=(qal-pocket \"$@\")\n"
        "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
        "COMP_LINE=\"${COMP_WORDS[*]}\"\n"
        "COMP_POINT=${#COMP_LINE}\n"
        "_qal_pocket qal-pocket \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
    return runShell(QStringLiteral("bash"), QStringList{QStringLiteral("-c"), code, path} + words, folder.dir.path());
}

ShellRun completeFish(const Folder& folder, const QStringList& words) {
    // fish completes a command line given as text, so the words are joined with blanks; an empty
    // last word leaves a blank at the end and asks for a new word. Nothing is quoted here, so the
    // words of a case must not contain blanks or quotes.
    const QString path = folder.dir.filePath(QStringLiteral("completion.fish"));
    writeFile(path, script(QStringLiteral("fish")).toUtf8());
    return runShell(QStringLiteral("fish"),
                    {QStringLiteral("-c"), QStringLiteral("source $argv[1]; complete -C $argv[2]"), path,
                     QStringLiteral("qal-pocket ") + words.join(QLatin1Char(' '))},
                    folder.dir.path());
}

// zsh: the completion functions the script calls print what they were given (_files its
// pattern, _describe and compadd the words), so the script's choice is seen without a terminal.
ShellRun completeZsh(const Folder& folder, const QStringList& words) {
    // The functions are defined, and words and CURRENT set, before the script is sourced, because
    // it completes at once. CURRENT counts from 1 with qal-pocket as the first word, so the number
    // of words is also the place of the last. _describe gets the name of an array as its fourth
    // argument and prints each entry up to its first colon. The -f keeps the user's start-up files
    // from changing the result.
    const QString path = folder.dir.filePath(QStringLiteral("_qal-pocket"));
    writeFile(path, script(QStringLiteral("zsh")).toUtf8());
    const QString code = QStringLiteral(
        "_describe() { local -a entries; entries=(\"${(@P)4}\"); print -l -- \"${(@)entries%%:*}\"; }\n"
        "compadd() { [[ $1 == -- ]] && shift; print -l -- \"$@\"; }\n"
        "_files() { print -r -- \"_files $*\"; }\n"
        "_message() { print -r -- \"_message $*\"; }\n"
        "script=$1; shift\n"
        "words=(qal-pocket \"$@\"); CURRENT=${#words}\n"
        "source $script\n");
    return runShell(QStringLiteral("zsh"),
                    QStringList{QStringLiteral("-fc"), code, QStringLiteral("zsh"), path} + words, folder.dir.path());
}

// One command line, and what the three shells should make of it. The name becomes part of the
// test's name, so it may hold only letters, digits and underscores.
struct CompletionCase {
    const char* name;
    QStringList words;       // after qal-pocket; the last one is completed
    QStringList offered;     // bash and fish offer these…
    QStringList notOffered;  // …and not these
    QString zsh;             // zsh: a line its completion functions print
};

// GoogleTest finds this by its name and argument type; without it a failure would show the
// parameter as raw bytes.
void PrintTo(const CompletionCase& c, std::ostream* out) { *out << c.name; }

class CompletionRun : public ::testing::TestWithParam<CompletionCase> {};

// The jobs of the memory group, shared by the cases with and without --device in front: the option
// and its value must not change what is offered next.
const QStringList kJobs{QStringLiteral("read"), QStringLiteral("write"),  QStringLiteral("clear"),
                        QStringLiteral("show"), QStringLiteral("import"), QStringLiteral("diff")};
// The three spellings show that the extension is matched without regard to upper or lower case.
// The folder is expected too, since it may lead to further files.
const QStringList kMemoryFiles{QStringLiteral("a.mem"), QStringLiteral("b.Mem"), QStringLiteral("c.MEM"),
                               QStringLiteral("sub")};

TEST_P(CompletionRun, OffersWhatTheCommandTakes) {
    const CompletionCase& c = GetParam();
    // Made anew for each case; the scripts are written into it next to the sample files, so they
    // can turn up among the completions of a command that takes any file.
    Folder folder;
    // Both shells have finished before the loop starts. A failed exit code ends the test there, as
    // the word checks would mean nothing for a script that did not run.
    for (const auto& [shell, run] :
         {std::pair{"bash", completeBash(folder, c.words)}, std::pair{"fish", completeFish(folder, c.words)}}) {
        ASSERT_EQ(run.exitCode, 0) << shell << ": " << run.output.toStdString();
        for (const QString& word : c.offered)
            EXPECT_TRUE(run.words.contains(word)) << shell << " does not offer " << word.toStdString() << " in:\n"
                                                  << run.output.toStdString();
        for (const QString& word : c.notOffered)
            EXPECT_FALSE(run.words.contains(word)) << shell << " offers " << word.toStdString();
    }
    // With the completion functions replaced, zsh prints the pattern it would match files with and
    // not the files, so a single expected line takes the place of the two word lists.
    const ShellRun zsh = completeZsh(folder, c.words);
    EXPECT_TRUE(zsh.words.contains(c.zsh)) << "zsh: expected \"" << c.zsh.toStdString() << "\" in:\n"
                                           << zsh.output.toStdString();
}

// Each case ends with the word being completed. An empty one asks for everything that fits there,
// while "--" asks for options. The unwanted words show that the place decides: after --target, lan
// is offered as a value but the file lan.bin is not, and after --timeout no command or file is
// offered, only a message in zsh. The function at the end names each test after its case, which
// makes it easy to pick one with a filter.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompletionRun,
    ::testing::Values(
        CompletionCase{"Commands",
                       {QString()},
                       {QStringLiteral("info"), QStringLiteral("firmware"), QStringLiteral("memory"),
                        QStringLiteral("recorder"), QStringLiteral("screen")},
                       {QStringLiteral("read"), QStringLiteral("a.mem")},
                       QStringLiteral("memory")},
        CompletionCase{"ProgramOptions",
                       {QStringLiteral("--")},
                       {QStringLiteral("--device"), QStringLiteral("--timeout"), QStringLiteral("--version"),
                        QStringLiteral("--help")},
                       {QStringLiteral("--screenshot"), QStringLiteral("--json")},
                       QStringLiteral("--version")},
        CompletionCase{"GroupJobs",
                       {QStringLiteral("memory"), QString()},
                       kJobs,
                       {QStringLiteral("a.mem")},
                       QStringLiteral("import")},
        CompletionCase{"JobsAfterTheDevice",
                       {QStringLiteral("--device"), QStringLiteral("127.0.0.1:1"), QStringLiteral("memory"), QString()},
                       kJobs,
                       {},
                       QStringLiteral("diff")},
        CompletionCase{"MemoryFilesInAnyCase",
                       {QStringLiteral("memory"), QStringLiteral("write"), QString()},
                       kMemoryFiles,
                       {QStringLiteral("notes.txt"), QStringLiteral("lan.bin")},
                       QStringLiteral("_files -g *.(mem|Mem|MEM)")},
        CompletionCase{"MemoryFileOfAnOption",
                       {QStringLiteral("memory"), QStringLiteral("read"), QStringLiteral("-o"), QString()},
                       kMemoryFiles,
                       {QStringLiteral("notes.txt")},
                       QStringLiteral("_files -g *.(mem|Mem|MEM)")},
        CompletionCase{"FirmwareImages",
                       {QStringLiteral("firmware"), QStringLiteral("update"), QString()},
                       {QStringLiteral("POCKET_119.QSW"), QStringLiteral("lan.bin")},
                       {QStringLiteral("a.mem")},
                       QStringLiteral("_files -g *.(qsw|Qsw|QSW|bin|Bin|BIN)")},
        CompletionCase{"Targets",
                       {QStringLiteral("firmware"), QStringLiteral("check"), QStringLiteral("x.QSW"),
                        QStringLiteral("--target"), QString()},
                       {QStringLiteral("pocket"), QStringLiteral("lan")},
                       {QStringLiteral("lan.bin")},
                       QStringLiteral("lan")},
        CompletionCase{"Presets",
                       {QStringLiteral("screen"), QStringLiteral("--preset"), QString()},
                       {QStringLiteral("full-vga"), QStringLiteral("full-wvga"), QStringLiteral("diagram-vga"),
                        QStringLiteral("diagram-wvga")},
                       {QStringLiteral("shot.png")},
                       QStringLiteral("diagram-wvga")},
        CompletionCase{"RecordingFolder",
                       {QStringLiteral("recorder"), QStringLiteral("copy"), QStringLiteral("-o"), QString()},
                       {QStringLiteral("sub")},
                       {QStringLiteral("a.mem"), QStringLiteral("shot.png")},
                       QStringLiteral("_files -/")},
        CompletionCase{"CommandOptions",
                       {QStringLiteral("recorder"), QStringLiteral("copy"), QStringLiteral("--")},
                       {QStringLiteral("--flac"), QStringLiteral("--raw"), QStringLiteral("--all"),
                        QStringLiteral("--skip-existing"), QStringLiteral("--output"), QStringLiteral("--timeout")},
                       {QStringLiteral("--version"), QStringLiteral("--csv")},
                       QStringLiteral("--flac")},
        CompletionCase{"NothingForAValue",
                       {QStringLiteral("--timeout"), QString()},
                       {},
                       {QStringLiteral("info"), QStringLiteral("a.mem")},
                       QStringLiteral("_message MS")}),
    [](const ::testing::TestParamInfo<CompletionCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qal::test
