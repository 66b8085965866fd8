// SPDX-License-Identifier: GPL-3.0-or-later
// qal-pocket: the window without a command, the command line with one.

#include "app/app_identity.h"
#include "app/cli.h"
#include "app/completion.h"
#include "app/gui.h"
#include "app/language.h"
#include "app/platform.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    qal::useAppIdentity();
    if (arguments.value(1) == QLatin1String("--completion")) {  // for the build: not in the help
        QCoreApplication app(argc, argv);
        return qal::runCompletion(arguments.value(2));
    }
    if (qal::wantsCommandLine(arguments)) {
        QCoreApplication app(argc, argv);
        // JSON is the same in every language: with --json the command speaks English.
        if (!arguments.contains(QLatin1String("--json"))) qal::useSystemLanguage();
        return qal::runCommandLine(arguments);
    }
    // Without a display Qt would abort; say so and leave as for a usage error.
    if (const QString why =
            qal::missingDisplay(qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
                                qEnvironmentVariable("WAYLAND_DISPLAY"));
        !why.isEmpty()) {
        QCoreApplication app(argc, argv);
        qal::useWindowLanguage();
        std::fputs(QCoreApplication::translate("main",
                                               "qal-pocket: no display to open the window on (%1).\n"
                                               "The commands run without one: qal-pocket --help lists them.\n")
                       .arg(why)
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return qal::kExitUsage;
    }
    qal::takeOverOldSettings();
    return qal::runWindow(argc, argv, arguments);
}
