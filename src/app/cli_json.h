// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Machine-readable results of the command line: with --json every command prints exactly one
// JSON object on standard output, on success and on failure, and nothing else there. Messages
// for people stay on standard error.
//
//   {"command": "memory read", "ok": true, "exit_code": 0, "duration_ms": 812,
//    "message": "Read from QAL71!",
//    "files": [{"file": "/home/u/backup.Mem", "bytes": 16128, "sha256": "…"}], …}
//
//   {"command": "info", "ok": false, "exit_code": 1, "duration_ms": 503, "files": [],
//    "error": {"text": "No connection available!", "address": "192.168.4.1:55555",
//              "reason": "Connection refused", "kind": "not-connected"}}
//
// duration_ms counts from the command's start. "error" is there only on failure: the
// utility's text (the first line a person reads), the device's address (null for the
// commands that work on files only), the reason (the next line; null when there is none) and
// the kind of the end: endKindName of the outcome or exchange that ended the command
// ("timeout", "not-connected", "connection-lost", "refused", "file-error", "cancelled",
// "link-error", "not-sent"), or "usage" for a usage error.

#include "link/end_kind.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QTextStream>

namespace qal {

class CliOptions;

inline const QString kJsonOptionName = QStringLiteral("json");

// Adds "--json" with the help text `what` ("The result as a JSON object on standard output.").
void addJsonOption(CliOptions& options, const QString& what);
bool wantsJson(const QCommandLineParser& parser);

// Writes `object` as indented JSON followed by a new line.
void printJson(QTextStream& out, const QJsonObject& object);
void printJson(QTextStream& out, const QJsonArray& array);

// SHA-256 of `bytes` in lower-case hex.
QString sha256Hex(const QByteArray& bytes);

// A file written: its absolute path, size and SHA-256.
QJsonObject writtenFile(const QString& path, const QByteArray& content);
// The same for a file read back from `path` in pieces (any size in little memory); empty when
// it cannot be read.
QJsonObject writtenFile(const QString& path);

// The result of one command: its name, ok, exit code, duration since the command started, the
// message a person would have read on standard output, the files written and, on failure, the
// error. The command line prints it once when the command ends (commandLine in app/cli.cpp).
class JobResult {
public:
    explicit JobResult(const char* command);
    QJsonObject& fields() { return m_fields; }
    // Adds every field of `object`.
    void addFields(const QJsonObject& object) {
        for (auto it = object.begin(); it != object.end(); ++it) m_fields.insert(it.key(), it.value());
    }
    void addFile(const QJsonObject& file) { m_files.append(file); }
    void clearFiles() { m_files = QJsonArray(); }
    // Records the message for the object and returns `exitCode`.
    int finish(int exitCode, const QString& message = {});
    // The failure's kind, text and reason; the first one given stays.
    void setError(EndKind kind, const QString& text, const QString& reason = {}, const QString& address = {});
    // The reason of the error given, when it has none.
    void addReason(const QString& reason) {
        if (m_errorReason.isEmpty()) m_errorReason = reason;
    }
    // A usage error: kind "usage".
    void setUsageError(const QString& text);
    // A failure that nothing described: its text, no kind.
    void setFailure(const QString& text);
    bool hasError() const { return !m_errorText.isEmpty(); }
    // Where the command talked to (null in the error without it).
    void setAddress(const QString& address) { m_address = address; }
    QJsonObject object(int exitCode) const;

private:
    QJsonObject m_fields;
    QJsonArray m_files;
    QString m_message;
    QString m_errorText;
    QString m_errorKind;
    QString m_errorReason;
    QString m_errorAddress;
    QString m_address;
    QElapsedTimer m_clock;
};

}  // namespace qal
