// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli_json.h"

#include "app/cli_context.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace qal {

void addJsonOption(QCommandLineParser& parser, const QString& what) { parser.addOption({kJsonOptionName, what}); }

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
    return {{QStringLiteral("file"), QFileInfo(path).absoluteFilePath()},
            {QStringLiteral("bytes"), static_cast<qint64>(content.size())},
            {QStringLiteral("sha256"), sha256Hex(content)}};
}

QJsonObject writtenFile(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return {};
    return {{QStringLiteral("file"), QFileInfo(path).absoluteFilePath()},
            {QStringLiteral("bytes"), file.size()},
            {QStringLiteral("sha256"), QString::fromLatin1(hash.result().toHex())}};
}

JobResult::JobResult(const char* command) {
    m_fields.insert(QStringLiteral("command"), QString::fromUtf8(command));
    m_clock.start();
}

int JobResult::print(QTextStream& out, int exitCode, const QString& message) {
    QJsonObject object = m_fields;
    object.insert(QStringLiteral("ok"), exitCode == kExitOk);
    object.insert(QStringLiteral("exit_code"), exitCode);
    object.insert(QStringLiteral("duration_ms"), m_clock.elapsed());
    if (!message.isEmpty()) object.insert(QStringLiteral("message"), message);
    object.insert(QStringLiteral("files"), m_files);
    printJson(out, object);
    return exitCode;
}

}  // namespace qal
