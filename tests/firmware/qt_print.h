// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Readable failure messages for Qt's text and byte types.

#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << bytes.size() << " bytes: " << bytes.left(48).toHex(' ').toStdString() << (bytes.size() > 48 ? " …" : "");
}
