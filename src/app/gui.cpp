// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui.h"

#include "app/cli.h"
#include "app/device_endpoint.h"
#include "app/language.h"
#include "app/main_window.h"
#include "link/device_address.h"
#include "link/device_link.h"
#include "link/tcp_device_socket.h"
#include "recorder/recording_player.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QSettings>
#include <QTextStream>
#include <QTimer>

#include <exception>

namespace qal {

namespace {

// An exception that escapes an event handler is shown in a box; the message loop goes on.
class Application final : public QApplication {
public:
    using QApplication::QApplication;
    // Qt delivers events through here, so catching at this point keeps an exception from unwinding
    // through Qt's event loop. The event then counts as not handled.
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            QMessageBox::critical(activeWindow(), QStringLiteral("qal-pocket"), QString::fromLocal8Bit(e.what()));
        } catch (...) {
            QMessageBox::critical(activeWindow(), QStringLiteral("qal-pocket"), QString());
        }
        return false;
    }
};

}  // namespace

int runWindow(int& argc, char** argv, const QStringList& arguments) {
    preferMediaBackend();
    // QApplication keeps a reference to argc, which is why runWindow() takes it by reference from
    // main().
    Application app(argc, argv);
    // Needs the application object and must come before any text is made, since texts already
    // built are not translated again.
    useWindowLanguage();
    QCommandLineParser parser;
    const QCommandLineOption deviceOption(QStringLiteral("device"), QString(), QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"), QString(), QStringLiteral("FILE"));
    parser.addOptions({deviceOption, screenshotOption});
    QTextStream err(stderr);
    // parse() only reports an error, where process() would print it and exit by itself; the exit
    // code stays in this function's hands.
    if (!parser.parse(arguments)) {
        err << parser.errorText() << Qt::endl;
        return kExitUsage;
    }
    // --device, then QAL_POCKET_DEVICE, then the address saved by Interface > Device Address,
    // then the device's own.
    QString addressError;
    const auto address =
        windowDeviceAddress(parser.value(deviceOption), qEnvironmentVariable("QAL_POCKET_DEVICE"),
                            QSettings().value(QStringLiteral("device/address")).toString(), &addressError);
    if (!address) {
        err << addressError << Qt::endl;
        return kExitUsage;
    }

    // Has no parent yet, so a style failure can be shown before the window exists.
    QtDialogs dialogs;
    QString styleError;
    if (!applyStyle(&styleError))
        dialogs.information(QCoreApplication::translate("Window", "The style \"Aqua Light Slate\" cannot be loaded: %1")
                                .arg(styleError));

    auto socket = std::make_unique<TcpDeviceSocket>(*address);
    auto probe = std::make_unique<TcpDeviceProbe>(*address);
    // Refers to the socket and the probe, which the link takes over on the next line. Moving the
    // pointers leaves the objects where they are, so these references hold as long as the link
    // keeps them.
    TcpEndpoint endpoint(*socket, *probe);
    DeviceLink link(std::move(socket), std::move(probe));
    // Declared after the link and the endpoint and so destroyed before them; its destructor still
    // calls the link.
    TFMain window(link, dialogs);
    window.setDeviceEndpoint(&endpoint);
    dialogs.setParent(&window);
    // Begins connecting, so the endpoint and the dialogs' parent are set first: a failure message
    // names the endpoint's address.
    window.FormCreate();
    window.show();

    if (parser.isSet(screenshotOption)) {
        // A picture of the window once start-up settled, then quit (for the README).
        const QString file = parser.value(screenshotOption);
        // The file name is captured by value because the timer fires after this block has ended.
        // If a job is still running by then, close() asks before it stops it.
        QTimer::singleShot(1500, &window, [&window, file] {
            window.grab().save(file);
            window.close();
        });
    }
    return app.exec();
}

}  // namespace qal
