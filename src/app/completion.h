// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shell completion and the man page's synopsis, written from the command line's own table
// (cliCommands() and the options each command's parser takes), so they never drift from it.
//
//   qal-pocket --completion bash|zsh|fish   the completion script for that shell
//   qal-pocket --completion scdoc           the command synopses, as scdoc lines for the man page
//
// The build runs these and installs what they print (packaging/CMakeLists.txt).

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <vector>

namespace qal {

// What a value or an argument completes to.
struct CompletionValue {
    enum Kind { Text, Choices, Files, Folders } kind = Text;
    QStringList words;  // Choices: the values; Files: the extensions without the dot (none: any file)
};

struct CompletionOption {
    QStringList names;  // with their dashes: "-o", "--output"
    QString description;
    bool takesValue = false;
    QString valueName;  // "FILE"
    CompletionValue value;
};

struct CompletionCommand {
    QString name;  // "" for the program without a command, else "info", "memory read"…
    QString summary;
    QString synopsis;
    std::vector<CompletionOption> options;  // every option its parser takes (help and session ones too)
    CompletionValue argument;               // what its arguments complete to
};

// The program without a command first, then every command in the order of the help.
std::vector<CompletionCommand> completionTable();

// Prints the script or the synopsis for SHELL (bash, zsh, fish or scdoc); false for another.
bool writeCompletion(const QString& shell, QTextStream& out);

// `qal-pocket --completion SHELL`: exit code 0, or 2 with a message for an unknown SHELL.
int runCompletion(const QString& shell);

}  // namespace qal
