// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Machine-readable results of the command line: one JSON object on standard output, and
// nothing else there. Messages for people stay on standard error.
//
//   {"command": "memory read", "ok": true, "exit_code": 0, "duration_ms": 812,
//    "files": [{"file": "/home/u/backup.Mem", "bytes": 16128, "sha256": "…"}], …}

#include <QByteArray>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QTextStream>

namespace qal {

inline const QString kJsonOptionName = QStringLiteral("json");

// Adds "--json" with the help text `what` ("The result as a JSON object on standard output.").
void addJsonOption(QCommandLineParser& parser, const QString& what);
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

// The result of one job: command name, ok, exit code, duration since `clock` started, and
// the message a person would have read on standard output.
class JobResult {
public:
    explicit JobResult(const char* command);
    QJsonObject& fields() { return m_fields; }
    void addFile(const QJsonObject& file) { m_files.append(file); }
    void clearFiles() { m_files = QJsonArray(); }
    // Prints the object with `exitCode` and returns it.
    int print(QTextStream& out, int exitCode, const QString& message = {});

private:
    QJsonObject m_fields;
    QJsonArray m_files;
    QElapsedTimer m_clock;
};

}  // namespace qal
