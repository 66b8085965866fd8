// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files for tests: made-up contents, and a temporary folder to write them into.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace qal::test {

// `size` bytes that follow (step * i + offset) & 0xFF: no run of equal bytes, different for
// each step and offset.
inline QByteArray patternFile(int size, int step = 13, int offset = 5) {
    QByteArray file(size, '\0');
    for (int i = 0; i < size; ++i) file[i] = static_cast<char>((step * i + offset) & 0xFF);
    return file;
}

// A file's bytes, or "<unreadable>".
inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Writes `bytes` to `path`; false when that failed.
inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Files written into a temporary folder of their own, removed with it.
struct TempFiles {
    // Writes `contents` to `name` in the folder; returns its path.
    QString write(const QString& name, const QByteArray& contents) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(contents);
        return path;
    }
    QTemporaryDir dir;
};

}  // namespace qal::test
