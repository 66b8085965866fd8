// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>

#include <QCoreApplication>
#endif

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct Platform {
    Q_DECLARE_TR_FUNCTIONS(Platform)
};

// The streams are looked up at each call and none is opened or closed here, so the caller gets the
// C library's own handle.
std::FILE* standardFile(StandardStream stream) {
    switch (stream) {
    case StandardStream::Input: return stdin;
    case StandardStream::Output: return stdout;
    case StandardStream::Error: return stderr;
    }
    // Reached only by a value cast from outside the enum, since each enumerator returns above.
    return stderr;
}

}  // namespace

bool isTerminal(StandardStream stream) {
#ifdef _WIN32
    return _isatty(_fileno(standardFile(stream))) != 0;
#else
    return isatty(fileno(standardFile(stream))) != 0;
#endif
}

QString missingDisplay(const QString& platform, const QString& x11, const QString& wayland) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    Q_UNUSED(platform);
    Q_UNUSED(x11);
    Q_UNUSED(wayland);
    return {};
#else
    // Only the first choice of a fallback list counts, without its options: "xcb:opt;wayland"
    // becomes "xcb", and "wayland;xcb" becomes "wayland".
    const QString name = platform.section(QLatin1Char(':'), 0, 0).section(QLatin1Char(';'), 0, 0).trimmed();
    const bool wantsX11 = name == QLatin1String("xcb");
    // A prefix match, so that variants such as "wayland-egl" count too.
    const bool wantsWayland = name.startsWith(QLatin1String("wayland"));
    if (!name.isEmpty() && !wantsX11 && !wantsWayland) return {};  // offscreen, eglfs, vnc…: no session needed
    if (wantsX11 && x11.isEmpty()) return Platform::tr("QT_QPA_PLATFORM is xcb, but DISPLAY is not set");
    if (wantsWayland && wayland.isEmpty())
        return Platform::tr("QT_QPA_PLATFORM is wayland, but WAYLAND_DISPLAY is not set");
    // With no platform named, either variable is enough, so only the lack of both is a problem.
    if (name.isEmpty() && x11.isEmpty() && wayland.isEmpty())
        return Platform::tr("neither DISPLAY nor WAYLAND_DISPLAY is set");
    return {};
#endif
}

}  // namespace qal
