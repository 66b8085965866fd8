// qal-pocket: the window without a command, the command line with one.

#include "app/cli.h"
#include "app/gui.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCoreApplication::setOrganizationName(QStringLiteral("qal-pocket"));
    QCoreApplication::setApplicationName(QStringLiteral("qal-pocket"));
    if (qal::wantsCommandLine(arguments)) {
        QCoreApplication app(argc, argv);
        return qal::runCommandLine(arguments);
    }
    return qal::runWindow(argc, argv, arguments);
}
