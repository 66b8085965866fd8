// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_identity.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace qal {

namespace {
// Set in the current settings once the old ones were looked at.
const QString kTakenOver = QStringLiteral("settings/takenOverFromOldLocation");
}  // namespace

QString appId() { return QStringLiteral("io.github.qalpocket.QalPocket"); }

void useAppIdentity() {
    const QString id = appId();
    QCoreApplication::setOrganizationName(id.section(QLatin1Char('.'), 0, -2));  // io.github.qalpocket
    QCoreApplication::setOrganizationDomain(QStringLiteral("qalpocket.github.io"));
    QCoreApplication::setApplicationName(QStringLiteral("qal-pocket"));
    // The menu entry's name, so the desktop shows its icon for the window.
    QGuiApplication::setDesktopFileName(id);
}

int takeOverSettings(const QSettings& from, QSettings& to) {
    if (to.contains(kTakenOver)) return 0;
    int copied = 0;
    if (to.allKeys().isEmpty()) {
        for (const QString& key : from.allKeys()) {
            to.setValue(key, from.value(key));
            ++copied;
        }
    }
    to.setValue(kTakenOver, true);
    to.sync();
    return copied;
}

int takeOverOldSettings() {
    QSettings from(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("qal-pocket"),
                   QStringLiteral("qal-pocket"));
    QSettings to;
    from.setFallbacksEnabled(false);  // the two files alone, not the system's or the organisation's
    to.setFallbacksEnabled(false);
    return takeOverSettings(from, to);
}

}  // namespace qal
