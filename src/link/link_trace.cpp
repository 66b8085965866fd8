// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/link_trace.h"

#include <QByteArray>
#include <QElapsedTimer>

// Formats one frame of the link as a line of text and writes it at debug level to the category
// defined here, whose default threshold lets only warnings and worse through.
Q_LOGGING_CATEGORY(qalLinkLog, "qal.link", QtWarningMsg)

namespace qal {

void logFrameNow(FrameDirection direction, const std::uint8_t* bytes, qint64 count) {
    // Static, so all calls measure from the same start, which the first of them sets.
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    const qint64 elapsed_us = clock.nsecsElapsed() / 1000;
    // The raw view copies nothing; toHex builds its own array from it within this statement. A
    // zero or negative count gives empty hex, while the count is still printed as passed.
    const QByteArray hex =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), count > 0 ? count : 0).toHex(' ');
    qCDebug(qalLinkLog).noquote() << QStringLiteral("%1.%2 %3 %4 bytes: %5")
                                         .arg(elapsed_us / 1000000)
                                         .arg(elapsed_us % 1000000, 6, 10, QLatin1Char('0'))
                                         .arg(direction == FrameDirection::Sent ? QLatin1String("sent")
                                                                                : QLatin1String("received"))
                                         .arg(count)
                                         .arg(QString::fromLatin1(hex));
}

}  // namespace qal
