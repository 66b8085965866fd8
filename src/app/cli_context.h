#pragma once
// What a command-line job gets: its arguments, the terminal, and a device session.
//
// Each job is a module (name, synopsis, options, run) listed in cli.cpp; its run function
// returns the exit code: 0 success, 1 the device or a file refused, 2 a usage error.

#include "link/device_address.h"
#include "link/device_link.h"

#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>

#include <memory>

namespace qal {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// One connection to the device for a job: the link over TCP, its messages on the terminal.
class CliSession {
public:
    CliSession(const DeviceAddress& address, QTextStream& err);
    ~CliSession();  // drains and closes the connection
    DeviceLink& link() { return *m_link; }
    // Probes and opens; false (its message printed) when the device is not there.
    bool open() { return m_link->OpenConnection(); }

private:
    std::unique_ptr<DeviceLink> m_link;
};

struct CliContext {
    const QCommandLineParser& parser;
    QStringList arguments;  // the positional arguments after the command's name(s)
    const struct CliCommand& command;
    DeviceAddress address;
    QTextStream& out;
    QTextStream& err;
    bool terminal;  // standard error is a terminal: show progress lines

    // A progress line on a terminal (nothing otherwise). It rewrites itself at most ten
    // times a second and only when its text changes; with TERM=dumb or NO_COLOR it uses no
    // escape codes and prints one line per stage (the text before its first digit).
    void progress(const QString& line) const;
    // Shows the last progress text and ends the line.
    void endProgress() const;
    // Clears a progress line so that a message gets a line of its own.
    void clearProgress() const;

    struct ProgressLine {
        QString shown;    // on the terminal now
        QString pending;  // the newest text, not drawn yet
        QString stage;
        qint64 drawn_ms = -1000;
    };
    mutable ProgressLine progressLine{};
    // Prints `text` on one line and the command's usage line to standard error; returns
    // kExitUsage.
    int usage(const QString& text) const;
    // Asks on the terminal; false without a terminal.
    bool askYesNo(const QString& question) const;
};

// One job of the command line, with a parser of its own: options it does not add are
// usage errors.
struct CliCommand {
    const char* name;      // "firmware update": one or two words
    const char* synopsis;  // "firmware update FILE --target pocket|lan [--yes]"
    const char* summary;
    const char* example;   // "qal-pocket firmware update POCKET_119.QSW --target pocket"
    void (*addOptions)(QCommandLineParser& parser);  // may be null
    int (*run)(CliContext& context);
};

}  // namespace qal
