// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli_json.h"

#include "app/cli_context.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace qal {

// Gathers what one command has to report and turns it into a single JSON value. A JobResult takes
// the command's name and starts its clock when it is built, collects fields, files, a message and
// at most one error while the command runs, and object() joins them with the exit code. The print
// functions write such a value and flush the stream, and the writtenFile overloads describe a file
// for the result's list.
void addJsonOption(CliOptions& options, const QString& what) { options.addOption({kJsonOptionName, what}); }

bool wantsJson(const QCommandLineParser& parser) { return parser.isSet(kJsonOptionName); }

void printJson(QTextStream& out, const QJsonObject& object) {
    out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    out.flush();
}

void printJson(QTextStream& out, const QJsonArray& array) {
    out << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
    out.flush();
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QJsonObject writtenFile(const QString& path, const QByteArray& content) {
    // "-" is kept as it stands; absoluteFilePath would make it look like a file of that name in
    // the current folder.
    return {{QStringLiteral("file"), path == QLatin1String("-") ? path : QFileInfo(path).absoluteFilePath()},
            {QStringLiteral("bytes"), static_cast<qint64>(content.size())},
            {QStringLiteral("sha256"), sha256Hex(content)}};
}

QJsonObject writtenFile(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads to the end of the file and returns false on a read error, so the hash of a
    // partly read file is not reported.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return {};
    return {{QStringLiteral("file"), QFileInfo(path).absoluteFilePath()},
            {QStringLiteral("bytes"), file.size()},
            {QStringLiteral("sha256"), QString::fromLatin1(hash.result().toHex())}};
}

JobResult::JobResult(const char* command) {
    m_fields.insert(QStringLiteral("command"), QString::fromUtf8(command));
    m_clock.start();
}

int JobResult::finish(int exitCode, const QString& message) {
    if (!message.isEmpty()) m_message = message;
    return exitCode;
}

void JobResult::setError(EndKind kind, const QString& text, const QString& reason, const QString& address) {
    // hasError() looks at the text alone, so an error without text is dropped whole; its kind
    // would otherwise be stored with no sign that an error exists.
    if (hasError() || text.isEmpty()) return;
    m_errorKind = QString::fromLatin1(endKindName(kind));
    m_errorText = text;
    m_errorReason = reason;
    m_errorAddress = address;
}

void JobResult::setUsageError(const QString& text) {
    if (hasError() || text.isEmpty()) return;
    m_errorKind = QStringLiteral("usage");
    m_errorText = text;
}

void JobResult::setFailure(const QString& text) {
    if (hasError() || text.isEmpty()) return;
    m_errorText = text;
}

QJsonObject JobResult::object(int exitCode) const {
    // A copy, so the collected fields stay unchanged; the keys inserted below replace any field of
    // the same name that the command added.
    QJsonObject object = m_fields;
    object.insert(QStringLiteral("ok"), exitCode == kExitOk);
    object.insert(QStringLiteral("exit_code"), exitCode);
    object.insert(QStringLiteral("duration_ms"), m_clock.elapsed());
    if (!m_message.isEmpty()) object.insert(QStringLiteral("message"), m_message);
    object.insert(QStringLiteral("files"), m_files);
    if (exitCode != kExitOk) {
        // The address given with the error wins over the one set for the whole command.
        const QString address = m_errorAddress.isEmpty() ? m_address : m_errorAddress;
        const auto orNull = [](const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); };
        object.insert(QStringLiteral("error"), QJsonObject{{QStringLiteral("text"), orNull(m_errorText)},
                                                           {QStringLiteral("address"), orNull(address)},
                                                           {QStringLiteral("reason"), orNull(m_errorReason)},
                                                           {QStringLiteral("kind"), orNull(m_errorKind)}});
    }
    return object;
}

}  // namespace qal
