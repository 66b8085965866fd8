// SPDX-License-Identifier: GPL-3.0-or-later
// window-shots: pictures of every page of the window against a device (pocket-sim on
// 127.0.0.1), for the README. Each page is shown doing its work: Update Pocket during a
// transfer, Display Copy after a scan, Recorder after List and a copy, the memory page after
// Read, and the Info dialog. Message boxes are answered (and printed) instead of shown.
//
//   window-shots --device 127.0.0.1:PORT --out DIR

#include "app/device_endpoint.h"
#include "app/dialogs.h"
#include "app/info_dialog.h"
#include "app/language.h"
#include "app/main_window.h"
#include "display/display_page.h"
#include "firmware/download_page.h"
#include "memory/memory_page.h"
#include "receiver/receiver_page.h"
#include "recorder/recorder_page.h"
#include "link/device_link.h"
#include "link/tcp_device_socket.h"
#include "recorder/recording_view.h"

#include <QApplication>
#include <QFont>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>

#include <qcoro/qcorotimer.h>

namespace {

// Answers every box at once: questions Yes, files from a queue; prints what it was shown.
class AnsweringDialogs final : public qal::Dialogs {
public:
    std::deque<QString> files;
    void information(const QString& text) override { print(QStringLiteral("information"), text); }
    void informationWithDetail(const QString& text, const QString& detail) override {
        print(QStringLiteral("information"), text + QStringLiteral(" (") + detail + QLatin1Char(')'));
    }
    bool askYesNo(const QString& text) override {
        print(QStringLiteral("question"), text);
        return true;
    }
    void confirmOk(const QString& text) override { print(QStringLiteral("confirm"), text); }
    std::optional<QString> openFile(const qal::FileDialogSettings&) override { return next(); }
    std::optional<QString> saveFile(const qal::FileDialogSettings&) override { return next(); }
    std::optional<QColor> chooseColour(const QColor&) override { return std::nullopt; }
    int showModal(QDialog&) override { return QDialog::Accepted; }
    std::optional<qal::DeviceAddress> chooseDeviceAddress(const qal::DeviceAddress&) override { return std::nullopt; }

private:
    std::optional<QString> next() {
        if (files.empty()) return std::nullopt;
        QString file = files.front();
        files.pop_front();
        return file;
    }
    static void print(const QString& kind, const QString& text) {
        QTextStream(stderr) << "window-shots: " << kind << ": " << text << Qt::endl;
    }
};

bool save(QWidget& widget, const QString& file) {
    const bool saved = widget.grab().save(file);
    QTextStream(stdout) << (saved ? "" : "FAILED ") << file << Qt::endl;
    return saved;
}

}  // namespace

// Waits on the event loop until `done()` holds or `timeout_ms` passed.
QCoro::Task<> until(std::function<bool()> done, int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeout_ms) co_await QCoro::sleepFor(std::chrono::milliseconds(20));
}

// A job started by a click has ended (its coroutine runs on the event loop).
QCoro::Task<> jobEnded(qal::TFMain& window) {
    co_await until([&window] { return !window.jobRunning(); }, 60000);
}

QCoro::Task<> takeShots(qal::TFMain& window, AnsweringDialogs& dialogs, const QDir& work, const QDir& out, bool& ok) {
    co_await until([&window] { return window.startUpDone(); }, 10000);
    // Update Pocket during a transfer of a LAN driver (its version digit "F" is never older).
    const QString firmware = work.filePath(QStringLiteral("LANDRV_V0F.BIN"));
    QFile file(firmware);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(128 * 1024, '\x5a'));
    file.close();
    window.showVisiblePage(qal::TFMain::kPageDownload);
    window.TS_Download->RB_LAN->click();
    dialogs.files.push_back(firmware);
    window.MI_Oeffnen->trigger();
    window.TS_Download->B_Start->click();
    co_await until([&window] { return window.TS_Download->PB_Sent->value() >= 35 || !window.jobRunning(); }, 60000);
    ok = save(window, out.filePath(QStringLiteral("page-update.png"))) && ok;
    co_await jobEnded(window);

    window.showVisiblePage(qal::TFMain::kPageDisplay);
    window.TS_Dispcpy->B_Dispcpy->click();
    co_await jobEnded(window);
    ok = save(window, out.filePath(QStringLiteral("page-display.png"))) && ok;

    window.showVisiblePage(qal::TFMain::kPageRecorder);
    window.TS_Recorder->B_List->click();
    co_await jobEnded(window);
    // The last recording (a minute whose loudness swells and fades) copied into the view.
    window.TS_Recorder->SG_Files->selectRow(window.TS_Recorder->SG_Files->rowCount() - 1);
    window.TS_Recorder->B_Files->click();
    co_await jobEnded(window);
    co_await until([&window] { return window.TS_Recorder->RV_Recording->overviewComplete(); }, 20000);
    ok = save(window, out.filePath(QStringLiteral("page-recorder.png"))) && ok;

    window.setServicePagesShown(true);
    window.PC_main->setCurrentWidget(window.TS_Speicher);
    window.TS_Speicher->B_Laden->click();
    co_await jobEnded(window);
    ok = save(window, out.filePath(QStringLiteral("page-memory.png"))) && ok;
    window.setServicePagesShown(false);

    window.DLG_Info->show();
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    ok = save(*window.DLG_Info, out.filePath(QStringLiteral("info.png"))) && ok;
    window.DLG_Info->hide();
    window.close();
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("qal-pocket-window-shots"));
    QCoreApplication::setApplicationName(QStringLiteral("window-shots"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption deviceOption(QStringLiteral("device"), QStringLiteral("The device, HOST:PORT."),
                                          QStringLiteral("HOST:PORT"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the pictures."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption fontOption(QStringLiteral("font-size"),
                                        QStringLiteral("The window's font size in points (default: the system's)."),
                                        QStringLiteral("PT"));
    parser.addOptions({deviceOption, outOption, fontOption});
    parser.process(app);
    if (parser.isSet(fontOption)) {
        QFont font = QApplication::font();
        font.setPointSize(parser.value(fontOption).toInt());
        QApplication::setFont(font);
    }
    const auto address = qal::parseDeviceAddress(parser.value(deviceOption));
    if (!address || !parser.isSet(outOption)) {
        QTextStream(stderr) << "window-shots: --device HOST:PORT and --out DIR are needed" << Qt::endl;
        return 2;
    }
    const QDir out(parser.value(outOption));
    QDir().mkpath(out.path());

    // Settings of this run only: every picture starts from the window's defaults.
    QTemporaryDir work;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, work.path());
    // The window speaks the environment's language (LANG, LANGUAGE), as at a first start.
    qal::useSystemLanguage();

    QString styleError;
    qal::applyStyle(&styleError);
    AnsweringDialogs dialogs;
    auto socket = std::make_unique<qal::TcpDeviceSocket>(*address);
    auto probe = std::make_unique<qal::TcpDeviceProbe>(*address);
    qal::TcpEndpoint endpoint(*socket, *probe);
    qal::DeviceLink link(std::move(socket), std::move(probe));
    qal::TFMain window(link, dialogs);
    window.setDeviceEndpoint(&endpoint);
    // Recordings go to a folder of their own, apart from the firmware file of the update.
    const QString recordings = work.filePath(QStringLiteral("Recordings"));
    QDir().mkpath(recordings);
    window.TS_Recorder->setRecorderFolder(recordings);
    window.FormCreate();
    window.show();

    bool ok = true;
    const QDir workDir(work.path());
    QTimer::singleShot(300, &window, [&] { takeShots(window, dialogs, workDir, out, ok); });
    app.exec();
    return ok ? 0 : 1;
}
