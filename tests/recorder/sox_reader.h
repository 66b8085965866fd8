// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An independent WAV reader for tests: the sox tools (soxi for the header, sox for the
// samples). Tests skip themselves where the tools are not installed.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace qal::test {

inline bool haveSox() {
    return !QStandardPaths::findExecutable(QStringLiteral("soxi")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty();
}

struct SoxInfo {
    long long rate = -1;
    long long channels = -1;
    long long bits = -1;
    long long samples = -1;  // per channel
};

inline std::optional<QByteArray> runTool(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// What soxi reads from the file's header; -1 for a field it could not read.
inline SoxInfo soxInfo(const QString& path) {
    SoxInfo info;
    auto field = [&](const char* flag) -> long long {
        const auto out = runTool(QStringLiteral("soxi"), {QString::fromLatin1(flag), path});
        bool ok = false;
        const long long value = out ? QString::fromLatin1(*out).trimmed().toLongLong(&ok) : -1;
        return ok ? value : -1;
    };
    info.rate = field("-r");
    info.channels = field("-c");
    info.bits = field("-b");
    info.samples = field("-s");
    return info;
}

// The file's samples as sox reads them, interleaved, scaled to signed 32 bits.
inline std::optional<std::vector<std::int32_t>> soxSamples(const QString& path) {
    const auto out =
        runTool(QStringLiteral("sox"), {path, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-e"),
                                        QStringLiteral("signed-integer"), QStringLiteral("-b"), QStringLiteral("32"),
                                        QStringLiteral("-L"), QStringLiteral("-")});
    if (!out) return std::nullopt;
    std::vector<std::int32_t> samples(static_cast<std::size_t>(out->size()) / 4);
    std::memcpy(samples.data(), out->constData(), samples.size() * 4);
    return samples;
}

}  // namespace qal::test
