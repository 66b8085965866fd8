// SPDX-License-Identifier: GPL-3.0-or-later
// qal-pocket: the window without a command, the command line with one.

#include "app/app_identity.h"
#include "app/cli.h"
#include "app/completion.h"
#include "app/gui.h"

#include <QCoreApplication>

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
        return qal::runCommandLine(arguments);
    }
    qal::takeOverOldSettings();
    return qal::runWindow(argc, argv, arguments);
}
