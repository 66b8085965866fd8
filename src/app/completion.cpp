// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/completion.h"

#include "app/cli.h"
#include "app/cli_commands.h"

#include <QCommandLineOption>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace qal {

namespace {

// Writes completion scripts for bash, zsh and fish, and a synopsis for scdoc, from the same
// options and command list the program parses with. completionTable() turns each command's options
// and synopsis text into a CompletionCommand and works out what every value and argument completes
// to. writeCompletion() picks a writer by name, and that writer walks the table; the shell writers
// turn a CompletionValue into shell code through an action function of their own. The synopsis
// strings are therefore input to the logic here, not just help text.
QString groupOf(const QString& command) { return command.section(QLatin1Char(' '), 0, 0); }

// What a value named NAME completes to in COMMAND: the choices its synopsis lists after OPTION
// ("--target pocket|lan"), folders for a DIR, files by the command's extensions for a file.
CompletionValue valueFor(const QString& command, const QString& synopsis, const QString& option, const QString& name) {
    if (!option.isEmpty()) {
        // The option must stand at the start or after a space or "[", and at least two lower-case
        // alternatives must follow it. "firmware update FILE --target pocket|lan [--yes]" with
        // --target captures "pocket|lan"; an option followed by FILE does not match and is judged
        // by its value's name below.
        const QRegularExpression choices(
            QStringLiteral("(?:^|[\\s\\[])%1 ([a-z0-9-]+(?:\\|[a-z0-9-]+)+)").arg(QRegularExpression::escape(option)));
        const auto match = choices.match(synopsis);
        if (match.hasMatch()) return {CompletionValue::Choices, match.captured(1).split(QLatin1Char('|'))};
    }
    if (name == QLatin1String("DIR")) return {CompletionValue::Folders, {}};
    if (name == QLatin1String("CSV")) return {CompletionValue::Files, {QStringLiteral("csv")}};
    static const QStringList fileNames{QStringLiteral("FILE"), QStringLiteral("PATTERN"), QStringLiteral("A"),
                                       QStringLiteral("B")};
    // Any other name gets a default-built value, so a new placeholder for a file has to be added
    // to this list before it completes to files.
    if (!fileNames.contains(name)) return {};
    // The files each group reads and writes: firmware images, memory files, pictures.
    static const std::map<QString, QStringList> extensions{
        {QStringLiteral("firmware"), {QStringLiteral("qsw"), QStringLiteral("bin")}},
        {QStringLiteral("memory"), {QStringLiteral("mem")}},
        {QStringLiteral("screen"), {QStringLiteral("png"), QStringLiteral("bmp")}},
    };
    // A group without an entry gives Files with an empty list, which the action functions take as
    // files of any extension.
    const auto it = extensions.find(groupOf(command));
    return {CompletionValue::Files, it == extensions.end() ? QStringList{} : it->second};
}

// The options a parser takes, as its help lists them: every one not hidden from the help, its
// names with their dashes ("-o", "--output"), its value's name and its description on one line.
std::vector<CompletionOption> optionsOf(const CliOptions& list, const QString& command, const QString& synopsis) {
    std::vector<CompletionOption> options;
    for (const QCommandLineOption& given : list.options()) {
        if (given.flags().testFlag(QCommandLineOption::HiddenFromHelp)) continue;
        CompletionOption option;
        for (const QString& name : given.names())
            option.names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        option.valueName = given.valueName();
        option.takesValue = !option.valueName.isEmpty();
        option.description = given.description().simplified();
        // Only the last name is looked up in the synopsis: an option named "o" and "output" is
        // searched for as --output, so its choices must be written after that spelling.
        if (option.takesValue) option.value = valueFor(command, synopsis, option.names.constLast(), option.valueName);
        options.push_back(option);
    }
    return options;
}

// What the command's arguments complete to: its synopsis's first argument (an upper-case word
// that is not an option's value, as FILE in "memory write FILE [--verify]").
CompletionValue argumentOf(const QString& command, const QString& synopsis) {
    QString previous;
    // The command's name is cut off by its length, so a synopsis has to begin with exactly that
    // name: "memory write FILE [--verify]" leaves the words "FILE" and "[--verify]".
    const QStringList words = synopsis.mid(command.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString word : words) {
        // Brackets go first, so that the tests below see bare words: "[-o FILE]" is split into
        // "[-o" and "FILE]", and becomes "-o" and "FILE".
        word.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        // Of alternatives such as "FILE|DIR" the first decides what is completed.
        const QString name = word.section(QLatin1Char('|'), 0, 0);
        static const QRegularExpression metavar(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
        // A word right after an option is that option's value, not an argument, and is passed
        // over.
        if (metavar.match(name).hasMatch() && !previous.startsWith(QLatin1Char('-')))
            return valueFor(command, synopsis, QString(), name);
        previous = word;
    }
    return {};
}

// The file name patterns of a value's extensions, in the usual spellings: mem, Mem, MEM.
QStringList spellings(const QStringList& extensions) {
    QStringList all;
    // The bash and zsh patterns built from this list match by case, hence the three spellings; a
    // mixed one such as "mEm" is not covered. An extension without letters gives the same text
    // three times and is kept once.
    for (const QString& e : extensions)
        for (const QString& s : {e.toLower(), e.left(1).toUpper() + e.mid(1).toLower(), e.toUpper()})
            if (!all.contains(s)) all << s;
    return all;
}

// The groups ("memory": its jobs) and the commands of one word.
std::map<QString, QStringList> groups(const std::vector<CompletionCommand>& table) {
    // The map sorts the groups by name, while the jobs of a group keep the table's order. "memory
    // read" and "memory write" give "memory" with the jobs "read" and "write"; a name without a
    // space adds nothing.
    std::map<QString, QStringList> jobs;
    for (const CompletionCommand& c : table)
        if (c.name.contains(QLatin1Char(' '))) jobs[groupOf(c.name)] << c.name.section(QLatin1Char(' '), 1);
    return jobs;
}
QStringList topWords(const std::vector<CompletionCommand>& table) {
    // A group appears once, at the place of its first command; the table's entry with an empty
    // name is left out.
    QStringList words;
    for (const CompletionCommand& c : table)
        if (!c.name.isEmpty() && !words.contains(groupOf(c.name))) words << groupOf(c.name);
    return words;
}
QString topSummary(const std::vector<CompletionCommand>& table, const QString& word) {
    const auto jobs = groups(table);
    const auto it = jobs.find(word);
    // A group has no summary of its own, so its jobs are listed instead: "jobs: read, write".
    if (it != jobs.end()) return QStringLiteral("jobs: %1").arg(it->second.join(QStringLiteral(", ")));
    for (const CompletionCommand& c : table)
        if (c.name == word) return c.summary;
    return {};
}

// Every option that takes a value, in any command: its value is skipped when finding the command.
QStringList valueOptions(const std::vector<CompletionCommand>& table) {
    // The scripts scan the line before they know the command, so one list has to serve all
    // commands. A name that takes a value in one command is therefore treated as taking one
    // everywhere.
    QStringList names;
    for (const CompletionCommand& c : table)
        for (const CompletionOption& o : c.options)
            if (o.takesValue)
                for (const QString& n : o.names)
                    if (!names.contains(n)) names << n;
    return names;
}

QStringList optionNames(const CompletionCommand& command) {
    QStringList names;
    for (const CompletionOption& o : command.options) names << o.names;
    return names;
}

QString quoted(QString text) {
    // Nothing can be escaped inside single quotes in bash and zsh, so each quote closes the
    // string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}
// Nothing is escaped, so the text must not hold a double quote, a dollar sign, a backquote or a
// backslash. It is meant for command names, option names and choices.
QString doubleQuoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

const char* const kWritten = "Written by `qal-pocket --completion %1` from the program's own command table.";

// ---- bash ----------------------------------------------------------------------------------

QString bashAction(const CompletionValue& value) {
    switch (value.kind) {
    case CompletionValue::Choices:
        // compgen splits the list at spaces, so a choice cannot contain one; the pattern in
        // valueFor admits lower-case letters, digits and hyphens only.
        return QStringLiteral("COMPREPLY=($(compgen -W %1 -- \"$cur\"))").arg(doubleQuoted(value.words.join(' ')));
    case CompletionValue::Folders: return QStringLiteral("_filedir -d");
    case CompletionValue::Files:
        // _filedir takes a pattern for the extension without its dot: "mem" becomes
        // '@(mem|Mem|MEM)'.
        return value.words.isEmpty() ? QStringLiteral("_filedir")
                                     : QStringLiteral("_filedir '@(%1)'").arg(spellings(value.words).join('|'));
    case CompletionValue::Text: break;
    }
    // The shell's no-op: the caller writes "; return" after the action, and a branch for free text
    // then ends without suggestions.
    return QStringLiteral(":");
}

void writeBash(const std::vector<CompletionCommand>& table, QTextStream& out) {
    const auto jobs = groups(table);
    // The script needs _init_completion and _filedir from the bash-completion package. "-n :"
    // keeps a colon from splitting a word, so HOST:PORT counts as one value and skipping one word
    // is enough. Options with values are tested before "-*", which would match them too and leave
    // their value to be taken for a command word.
    out << "# bash completion for qal-pocket                               -*- shell-script -*-\n"
        << "# " << QString::fromUtf8(kWritten).arg(QStringLiteral("bash")) << "\n\n"
        << "_qal_pocket() {\n"
        << "    local cur prev words cword\n"
        << "    _init_completion -n : || return\n\n"
        << "    # The command: the first words that are neither options nor their values.\n"
        << "    local -a args=()\n"
        << "    local i\n"
        << "    for ((i = 1; i < cword; i++)); do\n"
        << "        case ${words[i]} in\n"
        << "            " << valueOptions(table).join(QStringLiteral(" | ")) << ") ((i++)) ;;\n"
        << "            -*) ;;\n"
        << "            *) args+=(\"${words[i]}\") ;;\n"
        << "        esac\n"
        << "    done\n"
        << "    local key=${args[0]:-}\n"
        << "    case $key in\n";
    // With a second word the key becomes the full name, as "memory read". With the cursor on that
    // second word the jobs are offered, unless it begins with a dash: the key is then emptied, so
    // that "memory --" completes to the program's own options.
    for (const auto& [group, names] : jobs) {
        out << "        " << group << ")\n"
            << "            if ((${#args[@]} > 1)); then\n"
            << "                key=\"$key ${args[1]}\"\n"
            << "            elif [[ $cur != -* ]]; then\n"
            << "                COMPREPLY=($(compgen -W " << doubleQuoted(names.join(' ')) << " -- \"$cur\"))\n"
            << "                return\n"
            << "            else\n"
            << "                key=\"\"\n"
            << "            fi ;;\n";
    }
    out << "    esac\n\n"
        << "    # The value of an option.\n"
        << "    case \"$key|$prev\" in\n";
    for (const CompletionCommand& c : table)
        for (const CompletionOption& o : c.options) {
            if (!o.takesValue) continue;
            QStringList patterns;
            // The key holds the command as well as the option, since one option may complete
            // differently in two commands. The quotes make the inner "|" a plain character, while
            // the one between patterns separates them: "memory read|-o" | "memory read|--output".
            for (const QString& n : o.names) patterns << doubleQuoted(c.name + QLatin1Char('|') + n);
            out << "        " << patterns.join(QStringLiteral(" | ")) << ") " << bashAction(o.value) << "; return ;;\n";
        }
    out << "    esac\n\n"
        << "    local options\n"
        << "    case $key in\n";
    for (const CompletionCommand& c : table)
        out << "        " << doubleQuoted(c.name) << ") options=" << doubleQuoted(optionNames(c).join(' ')) << " ;;\n";
    // A key that is not in the table, such as a mistyped command, ends here without suggestions.
    out << "        *) return ;;\n"
        << "    esac\n"
        << "    if [[ $cur == -* ]]; then\n"
        << "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
        << "        return\n"
        << "    fi\n\n"
        << "    # The command's arguments.\n"
        << "    case $key in\n"
        << "        \"\") COMPREPLY=($(compgen -W " << doubleQuoted(topWords(table).join(' ')) << " -- \"$cur\")) ;;\n";
    // A command whose argument is free text gets no branch, so nothing is offered for it.
    for (const CompletionCommand& c : table)
        if (!c.name.isEmpty() && c.argument.kind != CompletionValue::Text)
            out << "        " << doubleQuoted(c.name) << ") " << bashAction(c.argument) << " ;;\n";
    out << "    esac\n"
        << "} && complete -F _qal_pocket qal-pocket\n";
}

// ---- zsh -----------------------------------------------------------------------------------

QString zshAction(const CompletionValue& value, const QString& valueName) {
    switch (value.kind) {
    // "--" ends compadd's own options, so the choices are taken as words.
    case CompletionValue::Choices: return QStringLiteral("compadd -- %1").arg(value.words.join(' '));
    case CompletionValue::Folders: return QStringLiteral("_files -/");
    case CompletionValue::Files:
        return value.words.isEmpty() ? QStringLiteral("_files")
                                     : QStringLiteral("_files -g '*.(%1)'").arg(spellings(value.words).join('|'));
    case CompletionValue::Text: break;
    }
    // Free text has no matches to offer; _message shows the value's name as a hint instead.
    return QStringLiteral("_message %1").arg(quoted(valueName.isEmpty() ? QStringLiteral("value") : valueName));
}

// "name:description" for _describe, quoted for zsh.
QString described(const QString& name, const QString& description) {
    QString escaped = name;
    // _describe splits an entry at its first unescaped colon, so colons in the name are escaped
    // and those in the description can stay.
    escaped.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return quoted(escaped + QLatin1Char(':') + description);
}

void writeZsh(const std::vector<CompletionCommand>& table, QTextStream& out) {
    const auto jobs = groups(table);
    // zsh counts array elements from 1 and words[1] is the program, so the scan begins at 2 where
    // the bash script begins at 1; for the same reason the command is args[1] and its job args[2].
    out << "#compdef qal-pocket\n"
        << "# zsh completion for qal-pocket. " << QString::fromUtf8(kWritten).arg(QStringLiteral("zsh")) << "\n\n"
        << "_qal-pocket() {\n"
        << "  local -a args described\n"
        << "  local i key cur=${words[CURRENT]} prev=${words[CURRENT-1]}\n"
        << "  # The command: the first words that are neither options nor their values.\n"
        << "  for (( i = 2; i < CURRENT; i++ )); do\n"
        << "    case ${words[i]} in\n"
        << "      (" << valueOptions(table).join(QLatin1Char('|')) << ") (( i++ )) ;;\n"
        << "      (-*) ;;\n"
        << "      (*) args+=(${words[i]}) ;;\n"
        << "    esac\n"
        << "  done\n"
        << "  key=${args[1]:-}\n"
        << "  case $key in\n";
    for (const auto& [group, names] : jobs) {
        QStringList entries;
        for (const QString& job : names) {
            // The job came from this same table, so its full name is found again: group "memory"
            // and job "read" look for "memory read".
            QString summary;
            for (const CompletionCommand& c : table)
                if (c.name == group + QLatin1Char(' ') + job) summary = c.summary;
            entries << described(job, summary);
        }
        // _describe takes the name of an array, not its words, so "described" is filled before
        // each call. As in bash, a dash after the bare group empties the key and leads to the
        // program's own options.
        out << "    (" << group << ")\n"
            << "      if (( ${#args} > 1 )); then\n"
            << "        key=\"$key ${args[2]}\"\n"
            << "      elif [[ $cur != -* ]]; then\n"
            << "        described=(" << entries.join(QLatin1Char(' ')) << ")\n"
            << "        _describe -t jobs job described\n"
            << "        return\n"
            << "      else\n"
            << "        key=\n"
            << "      fi ;;\n";
    }
    out << "  esac\n\n"
        << "  # The value of an option.\n"
        << "  case \"$key|$prev\" in\n";
    for (const CompletionCommand& c : table)
        for (const CompletionOption& o : c.options) {
            if (!o.takesValue) continue;
            QStringList patterns;
            for (const QString& n : o.names) patterns << doubleQuoted(c.name + QLatin1Char('|') + n);
            out << "    (" << patterns.join(QLatin1Char('|')) << ") " << zshAction(o.value, o.valueName)
                << "; return ;;\n";
        }
    out << "  esac\n\n"
        << "  case $key in\n";
    for (const CompletionCommand& c : table) {
        QStringList entries;
        // Each spelling is an entry of its own, so -o and --output are both listed, with the same
        // description.
        for (const CompletionOption& o : c.options)
            for (const QString& n : o.names) entries << described(n, o.description);
        out << "    (" << (c.name.isEmpty() ? QStringLiteral("''") : doubleQuoted(c.name)) << ") described=("
            << entries.join(QLatin1Char(' ')) << ") ;;\n";
    }
    // Returning 1 tells zsh's completion system that no match was added.
    out << "    (*) return 1 ;;\n"
        << "  esac\n"
        << "  if [[ $cur == -* ]]; then\n"
        << "    _describe -t options option described\n"
        << "    return\n"
        << "  fi\n\n"
        << "  # The command's arguments.\n"
        << "  case $key in\n";
    // The array is filled again here: at this point the key is empty and the word does not start
    // with a dash, so commands replace the options listed above.
    QStringList top;
    for (const QString& word : topWords(table)) top << described(word, topSummary(table, word));
    out << "    ('') described=(" << top.join(QLatin1Char(' ')) << ")\n"
        << "      _describe -t commands command described ;;\n";
    // The value's name can be empty in this call, because zshAction reads it for free text only
    // and the condition leaves those commands out.
    for (const CompletionCommand& c : table)
        if (!c.name.isEmpty() && c.argument.kind != CompletionValue::Text)
            out << "    (" << doubleQuoted(c.name) << ") " << zshAction(c.argument, QString()) << " ;;\n";
    out << "  esac\n"
        << "}\n\n"
        << "_qal-pocket \"$@\"\n";
}

// ---- fish ----------------------------------------------------------------------------------

QString fishQuoted(QString text) {
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString fishAction(const CompletionValue& value) {
    // -x asks for a value and keeps file names out, with -a giving the candidates. -r -F also asks
    // for one but brings files back, which the script turns off for the whole program with
    // "complete -f".
    switch (value.kind) {
    case CompletionValue::Choices: return QStringLiteral("-x -a %1").arg(fishQuoted(value.words.join(' ')));
    case CompletionValue::Folders: return QStringLiteral("-x -a '(__fish_complete_directories)'");
    case CompletionValue::Files:
        // The extensions are passed in one spelling, as __qal_pocket_files compares without regard
        // to case.
        return value.words.isEmpty() ? QStringLiteral("-r -F")
                                     : QStringLiteral("-x -a '(__qal_pocket_files %1)'").arg(value.words.join(' '));
    case CompletionValue::Text: break;
    }
    return QStringLiteral("-x");
}

void writeFish(const std::vector<CompletionCommand>& table, QTextStream& out) {
    const auto jobs = groups(table);
    QStringList groupNames;
    for (const auto& [group, names] : jobs) groupNames << group;
    // __qal_pocket_command drops the program's name and reads the words before the cursor. For a
    // group it prints two words in one quoted string, so a missing job leaves "memory " with its
    // trailing space, and the conditions below rely on that space. __qal_pocket_files joins its
    // arguments to a pattern, "qsw bin" giving \.(qsw|bin)$, cuts the description after a tab from
    // each candidate, and keeps folders so that the user can descend into them.
    out << "# fish completion for qal-pocket. " << QString::fromUtf8(kWritten).arg(QStringLiteral("fish")) << "\n\n"
        << "# The command being completed: \"\" before it, \"info\", \"memory read\"; \"memory \" for a group\n"
        << "# still without its job.\n"
        << "function __qal_pocket_command\n"
        << "    set -l tokens (commandline -opc)\n"
        << "    set -e tokens[1]\n"
        << "    set -l args\n"
        << "    set -l skip 0\n"
        << "    for token in $tokens\n"
        << "        if test $skip = 1\n"
        << "            set skip 0\n"
        << "            continue\n"
        << "        end\n"
        << "        switch $token\n"
        << "            case " << valueOptions(table).join(' ') << "\n"
        << "                set skip 1\n"
        << "            case '-*'\n"
        << "            case '*'\n"
        << "                set -a args $token\n"
        << "        end\n"
        << "    end\n"
        << "    switch \"$args[1]\"\n"
        << "        case " << groupNames.join(' ') << "\n"
        << "            echo \"$args[1] $args[2]\"\n"
        << "        case '*'\n"
        << "            echo \"$args[1]\"\n"
        << "    end\n"
        << "end\n\n"
        << "function __qal_pocket_is\n"
        << "    set -l command (__qal_pocket_command)\n"
        << "    contains -- \"$command\" $argv\n"
        << "end\n\n"
        << "# Folders, and the files whose extension is one of the arguments (in any case).\n"
        << "function __qal_pocket_files\n"
        << "    set -l pattern '\\.(' (string join '|' $argv) ')$'\n"
        << "    for candidate in (__fish_complete_path (commandline -ct))\n"
        << "        set -l name (string replace -r '\\t.*' '' -- $candidate)\n"
        << "        if string match -q -- '*/' $name; or string match -qir -- (string join '' $pattern) $name\n"
        << "            echo $candidate\n"
        << "        end\n"
        << "    end\n"
        << "end\n\n"
        << "complete -c qal-pocket -f\n";
    // The empty string is what __qal_pocket_command prints while no command word has been typed.
    for (const QString& word : topWords(table))
        out << "complete -c qal-pocket -n \"__qal_pocket_is ''\" -a " << word << " -d "
            << fishQuoted(topSummary(table, word)) << '\n';
    for (const auto& [group, names] : jobs)
        for (const QString& job : names) {
            QString summary;
            for (const CompletionCommand& c : table)
                if (c.name == group + QLatin1Char(' ') + job) summary = c.summary;
            // The space after the group's name is part of the comparison: jobs are offered for
            // "memory " but no longer once "memory read" is complete.
            out << "complete -c qal-pocket -n \"__qal_pocket_is '" << group << " '\" -a " << job << " -d "
                << fishQuoted(summary) << '\n';
        }
    for (const CompletionCommand& c : table) {
        // The program's own options also go before a group's job ("memory --help").
        QString condition = fishQuoted(c.name);
        // __qal_pocket_is succeeds when the command equals one of its arguments. With the groups
        // firmware and memory the condition becomes '' 'firmware ' 'memory '.
        if (c.name.isEmpty())
            for (const QString& group : groupNames) condition += QStringLiteral(" '%1 '").arg(group);
        out << "\n# " << (c.name.isEmpty() ? QStringLiteral("without a command") : c.name) << '\n';
        for (const CompletionOption& o : c.options) {
            out << "complete -c qal-pocket -n \"__qal_pocket_is " << condition << '"';
            // fish adds the dashes itself, so they are cut off: "--output" becomes "-l output" and
            // "-o" becomes "-s o". optionsOf gives a single dash to one-character names only,
            // which is what -s accepts.
            for (const QString& n : o.names)
                out << (n.startsWith(QLatin1String("--")) ? QStringLiteral(" -l ") : QStringLiteral(" -s "))
                    << n.mid(n.startsWith(QLatin1String("--")) ? 2 : 1);
            if (o.takesValue) out << ' ' << fishAction(o.value);
            out << " -d " << fishQuoted(o.description) << '\n';
        }
        if (!c.name.isEmpty() && c.argument.kind != CompletionValue::Text)
            out << "complete -c qal-pocket -n \"__qal_pocket_is " << condition << "\" " << fishAction(c.argument)
                << '\n';
    }
}

// ---- the man page's synopsis (scdoc) -------------------------------------------------------

// Options and literal words in bold, the values to fill in underlined: "*memory read* *-o* _FILE_".
QString scdocSynopsis(const QString& synopsis) {
    // Matches an option, a lower-case word or an upper-case placeholder. Whatever lies between two
    // matches is copied unchanged by way of `at`: "[--target pocket|lan]" becomes "[*--target*
    // *pocket*|*lan*]".
    static const QRegularExpression token(QStringLiteral("(--?[a-z][a-z0-9-]*|[a-z][a-z0-9-]*|[A-Z#][A-Z0-9#]*)"));
    QString line;
    qsizetype at = 0;
    for (auto it = token.globalMatch(synopsis); it.hasNext();) {
        const auto match = it.next();
        line += synopsis.mid(at, match.capturedStart() - at);
        const QString word = match.captured(1);
        const bool value = word.at(0).isUpper() || word.at(0) == QLatin1Char('#');
        line += value ? QStringLiteral("_%1_").arg(word) : QStringLiteral("*%1*").arg(word);
        at = match.capturedEnd();
    }
    // The text after the last match, such as a closing bracket; the whole synopsis when nothing
    // matched.
    return line + synopsis.mid(at);
}

void writeScdoc(const std::vector<CompletionCommand>& table, QTextStream& out) {
    bool first = true;
    for (const CompletionCommand& c : table) {
        if (c.name.isEmpty()) continue;
        // scdoc runs adjacent lines together into one paragraph, so a blank line keeps each
        // command's synopsis apart.
        if (!first) out << '\n';
        first = false;
        // The command's own words in one bold run, as the man page's headings write them.
        QString line = scdocSynopsis(c.synopsis);
        if (c.name.contains(QLatin1Char(' '))) {
            const QString separate =
                QStringLiteral("*%1* *%2*").arg(groupOf(c.name), c.name.section(QLatin1Char(' '), 1));
            // "*memory* *read* *-o* _FILE_" becomes "*memory read* *-o* _FILE_". A line that does
            // not begin with the command's two parts is left as it is.
            if (line.startsWith(separate)) line = QStringLiteral("*%1*").arg(c.name) + line.mid(separate.size());
        }
        // A command on files only takes no --device.
        const bool usesDevice = std::any_of(c.options.begin(), c.options.end(), [](const CompletionOption& o) {
            return o.names.contains(QStringLiteral("--device"));
        });
        out << (usesDevice ? "*qal-pocket* [*--device* _HOST_[:_PORT_]] " : "*qal-pocket* ") << line << '\n';
    }
}

}  // namespace

std::vector<CompletionCommand> completionTable() {
    std::vector<CompletionCommand> table;
    // The entry with the empty name stands for a line without a command. The shell writers use it
    // for the program's own options, and the other lists skip it by testing for that empty name.
    table.push_back({QString(), QString(), QString(), optionsOf(parserOptions(nullptr), QString(), QString()), {}});
    for (const CliCommand& command : cliCommands()) {
        CompletionCommand entry;
        entry.name = QString::fromUtf8(command.name);
        entry.summary = QString::fromUtf8(command.summary);
        entry.synopsis = QString::fromUtf8(command.synopsis);
        // The choices and the argument are read from the synopsis, so rewording a synopsis can
        // change what the shells complete.
        entry.options = optionsOf(parserOptions(&command), entry.name, entry.synopsis);
        entry.argument = argumentOf(entry.name, entry.synopsis);
        table.push_back(entry);
    }
    return table;
}

bool writeCompletion(const QString& shell, QTextStream& out) {
    const auto table = completionTable();
    if (shell == QLatin1String("bash"))
        writeBash(table, out);
    else if (shell == QLatin1String("zsh"))
        writeZsh(table, out);
    else if (shell == QLatin1String("fish"))
        writeFish(table, out);
    else if (shell == QLatin1String("scdoc"))
        writeScdoc(table, out);
    else
        return false;
    // Flushed here so that the whole text has reached the device or string behind the stream when
    // the caller sees true. For an unknown name the function has returned false before anything
    // was written.
    out.flush();
    return true;
}

int runCompletion(const QString& shell) {
    QTextStream out(stdout);
    // A wrong name leaves standard output empty, and the message goes to standard error, so a
    // redirected script never contains it.
    if (writeCompletion(shell, out)) return kExitOk;
    QTextStream(stderr) << "qal-pocket --completion: expected bash, zsh, fish or scdoc, not \"" << shell << '"'
                        << Qt::endl;
    return kExitUsage;
}

}  // namespace qal
