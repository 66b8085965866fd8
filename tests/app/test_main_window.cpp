// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: layout, start-up against pocket-sim, mode synchronisation, the menus.

#include "app/device_endpoint.h"
#include "app/info_dialog.h"
#include "app/main_window.h"
#include "app/screen_pace.h"
#include "display/display_page.h"
#include "firmware/download_page.h"
#include "memory/memory_page.h"
#include "receiver/receiver_page.h"
#include "recorder/recorder_page.h"
#include "link/device_link.h"
#include "link/tcp_device_socket.h"
#include "support/processes.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_socket.h"
#include "support/window_rig.h"
#include "support/shown_text.h"

#include <QApplication>
#include <QImage>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qal {
namespace {

using test::ScriptedDialogs;

using TcpRig = test::WindowRig;
using ScriptedRig = test::WindowRig;

// The two colours expected from downloadGroupColour(): grey while the download group is disabled,
// black once a running image has been recognised and the group is enabled.
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kBlack(0, 0, 0);

// startUp() is not called here, so the expectations describe the window as its constructor leaves
// it, before any search for a device.
TEST(MainWindow, LayoutCaptionsAndPages) {
    ScriptedRig rig;
    TFMain& w = *rig.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("USB / WLAN Interface to QAL Pocket"));
    // Resizable, down to a minimum that still shows every control.
    EXPECT_EQ(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_GT(w.minimumSizeHint().width(), 0);

    // One expected widget: its object name, the object name of its direct parent, and its caption.
    // An empty caption stands for a widget that has no text of its own, such as a line edit or a
    // progress bar.
    struct Place {
        const char* name;
        const char* parent;
        QString caption;
    };
    const Place places[] = {
        {"Bevel1", "ClientArea", {}},
        {"GroupBox2", "ClientArea", {}},
        {"CB_WLAN", "GroupBox2", QStringLiteral("WLAN Access to Device:")},
        {"EWLANDevice", "ClientArea", {}},
        {"PC_main", "ClientArea", {}},
        {"Label2", "TS_Download", QStringLiteral("File")},
        {"LB_Applikation", "TS_Download", {}},
        {"B_Sync", "TS_Download", QStringLiteral("Synchronize")},
        {"GB_Download", "TS_Download", QStringLiteral("Update Firmware")},
        {"B_Start", "GB_Download", QStringLiteral("Start")},
        {"RB_Pocket", "GB_Download", QStringLiteral("Pocket Software")},
        {"RB_LAN", "GB_Download", QStringLiteral("LAN Driver")},
        {"PB_Sent", "GB_Download", {}},
        {"GroupBox3", "TS_Download", {}},
        {"CB_Boot", "GroupBox3", QStringLiteral("Factory Image active")},
        {"CB_Konfiguration", "GroupBox3", QStringLiteral("Pocket Software active")},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.name);
        // findChild searches the whole tree below the window, so finding a widget says nothing
        // about its place. The parent check below is what pins the nesting.
        auto* widget = w.findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QLatin1String(p.parent));
        QString caption;
        // These classes do not derive from one another, so at most one cast succeeds and supplies
        // the caption. For other widgets all three give null and the caption stays empty, which
        // matches the {} in the table.
        if (auto* b = qobject_cast<QAbstractButton*>(widget)) caption = test::shownText(b->text());
        if (auto* g = qobject_cast<QGroupBox*>(widget)) caption = g->title();
        if (auto* l = qobject_cast<QLabel*>(widget)) caption = l->text();
        EXPECT_EQ(caption, p.caption);
    }
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("L_Send"))->text(), QStringLiteral("Bytes sent:"));
    EXPECT_EQ(w.TS_Download->L_Bytes->text(), QStringLiteral("0"));
    EXPECT_EQ(w.TS_Download->PB_Sent->maximum(), 100);

    // With no device found, the controls that need one are disabled, and neither firmware kind is
    // preselected.
    EXPECT_FALSE(w.GroupBox2->isEnabled());
    EXPECT_FALSE(w.EWLANDevice->isEnabled());
    EXPECT_TRUE(w.EWLANDevice->isReadOnly());
    EXPECT_FALSE(w.TS_Download->GroupBox3->isEnabled());
    EXPECT_FALSE(w.TS_Download->GB_Download->isEnabled());
    EXPECT_EQ(w.TS_Download->downloadGroupColour(), kGrey);
    EXPECT_FALSE(w.TS_Download->RB_Pocket->isChecked());
    EXPECT_FALSE(w.TS_Download->RB_LAN->isChecked());

    const QStringList captions{QStringLiteral("Update Pocket"), QStringLiteral("Display Copy"),
                               QStringLiteral("QAL38E"), QStringLiteral("Speicherplätze"), QStringLiteral("Recorder")};
    // Hidden pages keep their place in the tab widget, so count() is five although three tabs can
    // be seen.
    const QList<bool> visible{true, true, false, false, true};
    ASSERT_EQ(w.PC_main->count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w.PC_main->tabText(i), captions[i]);
        EXPECT_EQ(w.PC_main->isTabVisible(i), visible[i]);
    }
    EXPECT_EQ(w.PC_main->currentWidget(), w.TS_Download);
    // A hidden page is never shown: asked for, the first page comes instead.
    const QList<QPair<QWidget*, int>> indexes{{w.TS_Download, 0},
                                              {w.TS_Dispcpy, 1},
                                              {w.TS_Recorder, 2},
                                              {static_cast<QWidget*>(w.TS_QAL71), 0},
                                              {static_cast<QWidget*>(w.TS_Speicher), 0}};
    // visiblePageIndex() counts the visible tabs alone. Recorder is tab 4 of the tab widget but
    // index 2 here, because tabs 2 and 3 are hidden. The first hidden page is requested while
    // Recorder is current, so the 0 expected for it cannot be left over from the step before.
    for (const auto& [page, index] : indexes) {
        w.PC_main->setCurrentWidget(page);
        EXPECT_EQ(w.visiblePageIndex(), index) << page->objectName().toStdString();
    }

    QStringList menus;
    // Each menu is flattened to one string, its title and then its items, with "-" for a
    // separator. One comparison then covers wording, order, separators and the & that marks the
    // keyboard mnemonic.
    for (QAction* menu : w.MM_QAL38->actions()) {
        QStringList items;
        for (QAction* item : menu->menu()->actions())
            items << (item->isSeparator() ? QStringLiteral("-") : item->text());
        menus << menu->text() + QStringLiteral(": ") + items.join(QStringLiteral(", "));
    }
    EXPECT_EQ(menus, (QStringList{QStringLiteral("&File: &Open, &Save, -, &Close"),
                                  QStringLiteral("&Interface: Find &WLAN Connection, Device &Address…"),
                                  QStringLiteral("&View: &Service Pages, &Language"), QStringLiteral("&Help: &Info")}));
    EXPECT_EQ(w.host().OD_App.defaultExtension, QStringLiteral("*.QSW"));
    EXPECT_EQ(w.host().OD_App.filter, QStringLiteral("Pocket Software *.QSW|*.QSW|LAN Driver *.BIN|*.BIN"));
    EXPECT_EQ(w.host().SD_Datei.filter, QStringLiteral("Bitmap *.BMP|*.BMP|Speicherplatz-Datei *.Mem|*.Mem"));
    EXPECT_EQ(w.DLG_Info->windowTitle(), QStringLiteral("Info"));
    // Size hints depend on the fonts of the platform, so these are lower bounds and not exact
    // sizes.
    EXPECT_GE(w.DLG_Info->sizeHint().width(), 273);
    EXPECT_GE(w.DLG_Info->sizeHint().height(), 248);
    EXPECT_FALSE(w.DLG_Info->isVisible());
    // The icon rendered from the SVG at build time reaches the window and the Info dialog.
    EXPECT_TRUE(w.windowIcon().availableSizes().contains(QSize(256, 256)));
    EXPECT_EQ(w.DLG_Info->Image1->pixmap().size(), QSize(32, 32));
}

TEST(MainWindow, StartUpWithoutDevice) {
    // Nothing listens on this port, so the connection attempt of startUp() fails and leads to the
    // one message expected below.
    TcpRig rig(test::unusedPort());
    rig.startUp();
    EXPECT_EQ(rig.dialogs.log, QStringList{QStringLiteral("information: Access Point QAL Pocket not found!")});
    EXPECT_FALSE(rig.window->CB_WLAN->isChecked());
    EXPECT_TRUE(rig.window->EWLANDevice->text().isEmpty());
    EXPECT_FALSE(rig.window->TS_Download->GB_Download->isEnabled());
    EXPECT_EQ(rig.window->TS_Download->downloadGroupColour(), kGrey);
    EXPECT_EQ(rig.window->TS_Dispcpy->picture().pixelColor(0, 0), QColor(Qt::black));

    // "Synchronize" without a connection: both boxes clear, nothing sent, the button stays usable.
    rig.window->TS_Download->CB_Boot->setChecked(true);
    rig.click([&] { rig.window->TS_Download->B_Sync->click(); });
    EXPECT_FALSE(rig.window->TS_Download->CB_Boot->isChecked());
    EXPECT_TRUE(rig.window->TS_Download->B_Sync->isEnabled());
    // The one entry is still the message from start-up: Synchronize without a connection adds no
    // dialog.
    EXPECT_EQ(rig.dialogs.log.size(), 1);

    // File > Open on the Update Pocket page still works.
    QTemporaryDir dir;
    // The answer is queued before the menu action asks for it. The file is not created in the
    // directory, so choosing a file must not depend on its existence. The list shows the name
    // without its directory.
    rig.dialogs.fileAnswers.push_back(dir.filePath(QStringLiteral("QAL38_V119.QSW")));
    rig.window->MI_Oeffnen->trigger();
    // item(0) returns null for an empty list, so the count has to stop the test before the next
    // line dereferences it.
    ASSERT_EQ(rig.window->TS_Download->LB_Applikation->count(), 1);
    EXPECT_EQ(rig.window->TS_Download->LB_Applikation->item(0)->text(), QStringLiteral("QAL38_V119.QSW"));
}

TEST(MainWindow, StartUpFindsTheRunningImage) {
    struct Case {
        const char* image;
        bool factory;
    };
    for (const Case c : {Case{"factory", true}, Case{"pocket", false}}) {
        SCOPED_TRACE(c.image);
        // Each case gets its own simulator process. It is declared before the rig and so destroyed
        // after it, which keeps the device running while the window and its link are torn down.
        test::SimProcess sim({QStringLiteral("--image"), QString::fromLatin1(c.image)});
        ASSERT_TRUE(sim.started());
        TcpRig rig(sim.port());
        rig.startUp();
        TFMain& w = *rig.window;
        // A successful start-up is silent. If a dialog did appear, the failure output lists its
        // text.
        EXPECT_TRUE(rig.dialogs.log.isEmpty()) << rig.dialogs.log.join('\n').toStdString();
        EXPECT_TRUE(w.CB_WLAN->isChecked());
        EXPECT_EQ(w.TS_Download->CB_Boot->isChecked(), c.factory);
        EXPECT_EQ(w.TS_Download->CB_Konfiguration->isChecked(), !c.factory);
        EXPECT_TRUE(w.TS_Download->GB_Download->isEnabled());
        EXPECT_EQ(w.TS_Download->downloadGroupColour(), kBlack);
        EXPECT_EQ(w.EWLANDevice->text(), QStringLiteral("LAN V03; QAL0012 V119"));
        EXPECT_TRUE(w.TS_Download->B_Sync->isEnabled());
    }
}

TEST(MainWindow, UnrecognisedOrSilentDeviceLeavesTheGroupGrey) {
    // All three faults leave the TCP connection itself intact. CB_WLAN therefore ends up checked
    // while the mode boxes, the version text and the download group stay as they are without a
    // device, and no dialog appears. The checkbox tells of the connection, not of a recognised
    // image.
    for (const char* fault : {"unknown-code", "overlong-frame", "silent"}) {
        SCOPED_TRACE(fault);
        test::SimProcess sim({QStringLiteral("--fault"), QString::fromLatin1(fault)});
        ASSERT_TRUE(sim.started());
        TcpRig rig(sim.port());
        rig.startUp();
        EXPECT_TRUE(rig.window->CB_WLAN->isChecked());
        EXPECT_FALSE(rig.window->TS_Download->CB_Boot->isChecked());
        EXPECT_FALSE(rig.window->TS_Download->CB_Konfiguration->isChecked());
        EXPECT_FALSE(rig.window->TS_Download->GB_Download->isEnabled());
        EXPECT_EQ(rig.window->TS_Download->downloadGroupColour(), kGrey);
        EXPECT_TRUE(rig.window->EWLANDevice->text().isEmpty());
        EXPECT_TRUE(rig.dialogs.log.isEmpty()) << rig.dialogs.log.join('\n').toStdString();
    }
}

TEST(MainWindow, FrameWithBothModesKeepsTheLastOne) {
    ScriptedRig rig;
    ASSERT_TRUE(rig.connect());
    // The reply has to be scripted before the click, because the send made by the click is what
    // triggers it. One frame carries word 90 and then word 85, and the boxes must end in the state
    // for 85: CB_Konfiguration set, CB_Boot clear.
    rig.socket->replyToNextSend({test::frame(test::word(90) + test::word(85))});
    rig.click([&] { rig.window->TS_Download->B_SyncClick(); });
    EXPECT_FALSE(rig.window->TS_Download->CB_Boot->isChecked());
    EXPECT_TRUE(rig.window->TS_Download->CB_Konfiguration->isChecked());
    // Comparing everything that was sent also shows that the one-byte request was not repeated and
    // nothing followed it.
    EXPECT_EQ(rig.socket->sent, QByteArray(1, 85));
    EXPECT_FALSE(rig.link->OperationActive());
}

TEST(MainWindow, SocketErrorDuringTheWaitEndsIt) {
    ScriptedRig rig;
    ASSERT_TRUE(rig.connect());
    // The error is scheduled before the click, so it arrives while the request waits. No reply is
    // scripted, so the error is what has to end the wait.
    rig.socket->failLater(100);
    QElapsedTimer clock;
    clock.start();
    rig.click([&] { rig.window->TS_Download->B_SyncClick(); });
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(rig.dialogs.log, QStringList{QStringLiteral("information: QAL doesn't respond to WLAN!")});
    EXPECT_FALSE(rig.window->CB_WLAN->isChecked());
    EXPECT_FALSE(rig.window->TS_Download->GB_Download->isEnabled());
    // The button must be usable again after the failure, or the user could not try once more.
    EXPECT_TRUE(rig.window->TS_Download->B_Sync->isEnabled());
}

TEST(MainWindow, FindWlanWhileConnectedRebuildsTheVersionText) {
    // The version is handed over as 0x0120 and displayed as V120: its hexadecimal digits are shown
    // as they stand, not converted to decimal 288.
    test::SimProcess sim({QStringLiteral("--firmware-version"), QStringLiteral("0x0120")});
    ASSERT_TRUE(sim.started());
    TcpRig rig(sim.port());
    rig.startUp();
    ASSERT_EQ(rig.window->EWLANDevice->text(), QStringLiteral("LAN V03; QAL0012 V120"));
    QStringList texts;
    // Connected after startUp(), so the list holds just the changes caused by the menu action.
    QObject::connect(rig.link.get(), &DeviceLink::versionTextChanged, [&](const QString& t) { texts << t; });
    rig.click([&] { rig.window->MI_WLAN->trigger(); });
    // The text is first withdrawn and then built anew, even though the result is the same. Without
    // the empty entry, a stale text could not be told from a fresh one.
    EXPECT_EQ(texts, (QStringList{QString(), QStringLiteral("LAN V03; QAL0012 V120")}));
    EXPECT_TRUE(rig.window->CB_WLAN->isChecked());
    EXPECT_TRUE(rig.dialogs.log.isEmpty());
}

TEST(MainWindow, FileMenuDispatchByPage) {
    ScriptedRig rig;
    TFMain& w = *rig.window;
    // A page, the menu action to trigger there (true for Open, false for Save) and the complete
    // dialog log expected from it. An empty list means that the action asks nothing on that page.
    struct Case {
        int page;
        bool open;
        QStringList expected;
    };
    const Case cases[] = {
        {TFMain::kPageDownload, true, {QStringLiteral("open: Pocket Software *.QSW|*.QSW|LAN Driver *.BIN|*.BIN")}},
        {TFMain::kPageDownload, false, {}},
        {TFMain::kPageDisplay, true, {}},
    };
    for (const auto& c : cases) {
        // The log accumulates over the life of the rig, so it is emptied for each case to allow an
        // exact comparison.
        rig.dialogs.log.clear();
        w.showVisiblePage(c.page);
        (c.open ? w.MI_Oeffnen : w.MI_Speichern)->trigger();
        EXPECT_EQ(rig.dialogs.log, c.expected) << c.page << (c.open ? " open" : " save");
    }
}

TEST(MainWindow, FirmwareFileChoice) {
    ScriptedRig rig;
    TFMain& w = *rig.window;
    // One answer is queued for two calls. The first call takes it, and the second finds none left,
    // which counts as a cancelled dialog.
    rig.dialogs.fileAnswers.push_back(QStringLiteral("/tmp/firmware/QAL38_V11A.QSW"));
    w.MI_OeffnenClick();
    EXPECT_EQ(w.TS_Download->FirmwarePath, QStringLiteral("/tmp/firmware/QAL38_V11A.QSW"));
    // A cancelled dialog keeps the choice.
    w.MI_OeffnenClick();
    EXPECT_EQ(w.TS_Download->FirmwarePath, QStringLiteral("/tmp/firmware/QAL38_V11A.QSW"));
    EXPECT_EQ(w.TS_Download->LB_Applikation->count(), 1);

    w.TS_Download->GB_Download->setEnabled(true);
    // Choosing a firmware kind narrows the file filter from both kinds to that one and changes the
    // default extension with it. The comparison is case-sensitive: the patterns set here read
    // *.Bin and *.Qsw, while the initial ones are in capitals.
    w.TS_Download->RB_LAN->setChecked(true);
    EXPECT_EQ(w.host().OD_App.filter, QStringLiteral("LAN Driver *.Bin|*.Bin"));
    EXPECT_EQ(w.host().OD_App.defaultExtension, QStringLiteral("*.Bin"));
    w.TS_Download->RB_Pocket->setChecked(true);
    EXPECT_EQ(w.host().OD_App.filter, QStringLiteral("Pocket Software *.Qsw|*.Qsw"));
    EXPECT_EQ(w.host().OD_App.defaultExtension, QStringLiteral("*.Qsw"));
}

TEST(MainWindow, CloseAsksFirstAndDrains) {
    test::SimProcess sim({});
    ASSERT_TRUE(sim.started());
    TcpRig rig(sim.port());
    rig.startUp();
    // A window that was not shown reports isVisible() as false, so without this the checks on
    // closing would prove nothing.
    rig.window->show();

    // Answering No must leave both the window and the connection as they were.
    rig.dialogs.yesNoAnswers.push_back(false);
    rig.window->MI_Beenden->trigger();
    EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("question: Close application?"));
    EXPECT_TRUE(rig.window->isVisible());
    EXPECT_TRUE(rig.link->CB_WLAN());

    // Leaving the first page beforehand gives the last check its meaning: closing has to bring the
    // window back to the download page.
    rig.window->showVisiblePage(TFMain::kPageRecorder);
    rig.dialogs.yesNoAnswers.push_back(true);
    rig.window->MI_Beenden->trigger();
    // The window need not be gone when trigger() returns, so the test waits up to two seconds for
    // it. The link is checked after that, when closing has finished.
    EXPECT_TRUE(test::waitUntil(2000, [&] { return !rig.window->isVisible(); }));
    EXPECT_FALSE(rig.link->CB_WLAN());
    EXPECT_EQ(rig.window->visiblePageIndex(), TFMain::kPageDownload);
}

TEST(MainWindow, ALostConnectionShowsAtOnce) {
    // Held by pointer so that the simulator can be ended in the middle of the test, while the rig
    // lives on.
    auto sim = std::make_unique<test::SimProcess>(QStringList{});
    ASSERT_TRUE(sim->started());
    const DeviceAddress address{QStringLiteral("127.0.0.1"), sim->port()};
    // The window is given a pointer to this object. Declared before the rig, it is destroyed after
    // it and stays valid for as long as the window exists.
    StoredEndpoint endpoint(address);
    TcpRig rig(sim->port());
    rig.window->setDeviceEndpoint(&endpoint);
    rig.startUp();
    TFMain& w = *rig.window;
    // These preconditions make sure that the cleared checkbox and the empty version text further
    // down are real changes.
    ASSERT_TRUE(w.CB_WLAN->isChecked());
    ASSERT_FALSE(w.EWLANDevice->text().isEmpty());
    EXPECT_EQ(w.L_StatusConnection->text(), QStringLiteral("connected"));

    sim.reset();  // the device goes away and its end of the connection closes
    QElapsedTimer clock;
    clock.start();
    // The result of the wait is not used: the checks that follow fail if the time ran out.
    test::waitUntil(3000, [&] { return !w.CB_WLAN->isChecked(); });
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_FALSE(w.CB_WLAN->isChecked());
    EXPECT_TRUE(w.EWLANDevice->text().isEmpty());
    EXPECT_EQ(w.L_StatusConnection->text(), QStringLiteral("connection to %1 lost").arg(address.toString()));
    EXPECT_EQ(w.L_StatusVersion->text(), QStringLiteral("no version text"));
    // A connection lost while no request is running is reported in the status bar alone. During a
    // request, as in SocketErrorDuringTheWaitEndsIt, a dialog appears.
    EXPECT_TRUE(rig.dialogs.log.isEmpty()) << rig.dialogs.log.join('\n').toStdString();
}

TEST(MainWindow, HelpInfoShowsTheDialog) {
    ScriptedRig rig;
    rig.window->MI_Info->trigger();
    // The scripted dialogs record the modal dialog by its object name, and trigger() returns
    // without anyone having to press OK.
    EXPECT_EQ(rig.dialogs.log, QStringList{QStringLiteral("modal: DLG_Info")});
    EXPECT_EQ(rig.window->DLG_Info->Button1->text(), QStringLiteral("OK"));
    EXPECT_EQ(rig.window->DLG_Info->StaticText5->text(), QStringLiteral("Interfaceprogramm für QAL"));
}

TEST(MainWindow, StyleSheetLoads) {
    QString error;
    EXPECT_TRUE(applyStyle(&error)) << error.toStdString();
    // The style sheet belongs to the application object that the tests of this process share.
    // Clearing it keeps later tests independent of this one.
    qApp->setStyleSheet(QString());
}

// WCAG's relative luminance and contrast ratio.
double luminance(QColor colour) {
    // Turns a gamma-encoded channel into linear light, with a straight segment near black. The
    // grey 0x80 is 0.502 as a fraction and gives about 0.216. The three weights below add up to 1,
    // so white has luminance 1 and black 0.
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(QColor a, QColor b) {
    // The lighter colour goes on top, so the order of the arguments does not matter and the result
    // is at least 1. Black on white gives 1.05 / 0.05 = 21, the largest value possible; equal
    // colours give 1. The 0.05 also keeps the divisor above zero.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A progress bar's text stays readable over its filled part and its empty part: every pixel
// of either part has a contrast of at least 4.5 : 1 with the text's colour.
TEST(MainWindow, ProgressTextIsReadableOverBothPartsOfTheBar) {
    QString error;
    // Without the style sheet the test would measure the platform's own progress bar, so a failure
    // to load ends it here.
    ASSERT_TRUE(applyStyle(&error)) << error.toStdString();
    QProgressBar bar;
    bar.setRange(0, 100);
    bar.setValue(50);
    // Pixels of the text itself would have a contrast of about 1 with the text's colour and spoil
    // the minimum.
    bar.setTextVisible(false);  // the parts alone
    // At a width of 200 and a value of 50 %, the filled part ends near x = 100. The sample columns
    // 10, 40 and 80 fall into it, and 120, 160 and 190 into the empty part.
    bar.resize(200, 24);
    const QImage image = bar.grab().toImage();
    const QColor text = bar.palette().color(QPalette::WindowText);
    // Reset only after the image and the text colour have been taken, since both depend on the
    // style sheet.
    qApp->setStyleSheet(QString());
    // Starts above 21, the highest ratio there is, so the first sample replaces it.
    double worst = 100;
    // Inside the border: the filled part is the left half, the empty part the right half.
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x : {10, 40, 80, 120, 160, 190}) worst = std::min(worst, contrast(text, image.pixelColor(x, y)));
    EXPECT_GE(worst, 4.5);
}

// The pacer on a clock of the test's own: the first update shows at once, the ones within
// the same frame wait for its end and show only the newest, a flush shows what waits at once,
// and a showing that would change nothing is none.
TEST(ScreenPace, ShowsAtMostOnceAFrameOnlyTheNewestAndOnlyWhatChanged) {
    // Change sets a value and announces it; Flush and Drop call the pacer's methods of the same
    // purpose; FrameEnd lets real time pass until nothing waits any more.
    enum What { Change, Flush, Drop, FrameEnd };
    struct Step {
        qint64 at_ms;  // on the test's clock
        What what;
        int value = 0;  // the newest value, for Change
    };
    struct Case {
        const char* name;
        QList<Step> steps;
        QList<int> shown;  // the values that reached the screen, in order
    };
    // The cases bracket the length of a frame: a change 20 ms after a showing still waits, one 33
    // ms after it shows at once. In the drop case the newest value, 2, differs from the 1 on the
    // screen, yet the flush shows nothing because the waiting change was discarded. In the last
    // case a flush that shows nothing still opens a frame, so the change 10 ms later has to wait.
    const Case cases[] = {
        {"the first at once", {{0, Change, 1}}, {1}},
        {"a burst in one frame: the first, then the newest at its end",
         {{0, Change, 1}, {1, Change, 2}, {2, Change, 3}, {20, Change, 4}, {20, FrameEnd}},
         {1, 4}},
        {"a frame later at once", {{0, Change, 1}, {33, Change, 2}, {70, Change, 3}}, {1, 2, 3}},
        {"a flush shows what waits at once", {{0, Change, 1}, {5, Change, 2}, {6, Flush}}, {1, 2}},
        {"a flush with nothing new shows nothing", {{0, Change, 1}, {40, Flush}, {80, Flush}}, {1}},
        {"an unchanged value is not shown again", {{0, Change, 1}, {40, Change, 1}, {80, Change, 1}}, {1}},
        {"what is dropped is not shown", {{0, Change, 1}, {5, Change, 2}, {6, Drop}, {6, Flush}}, {1}},
        {"a flush starts a frame", {{0, Flush}, {10, Change, 1}, {10, FrameEnd}}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qint64 now = 1000;
        // Both start at 0, so a case must begin with another value for its first change to count
        // as one.
        int newest = 0;
        int onScreen = 0;
        QList<int> shown;
        // The callback tells the pacer whether it really changed the screen. On false the pacer
        // counts no showing and emits no signal, which the comparisons after the steps confirm.
        ScreenPace pace([&] {
            if (newest == onScreen) return false;
            shown << (onScreen = newest);
            return true;
        });
        pace.setClock([&now] { return now; });
        QSignalSpy showings(&pace, &ScreenPace::shown);
        for (const Step& step : c.steps) {
            now = 1000 + step.at_ms;
            switch (step.what) {
            case Change:
                newest = step.value;
                pace.changed();
                break;
            case Flush: pace.flush(); break;
            case Drop: pace.drop(); break;
            case FrameEnd:
                // Checked first, because the wait below would succeed at once if nothing were
                // pending. The test's clock stands still during that wait, so the end of the frame
                // has to come from the event loop and not from a change of `now`.
                EXPECT_TRUE(pace.waiting());
                EXPECT_TRUE(test::waitUntil(2000, [&] { return !pace.waiting(); }));
                break;
            }
        }
        EXPECT_EQ(shown, c.shown);
        // The pacer's own count and its signal must both agree with the list that the callback
        // filled.
        EXPECT_EQ(pace.showings(), c.shown.size());
        EXPECT_EQ(showings.size(), c.shown.size());
        EXPECT_FALSE(pace.waiting());
    }
}

// A job that reports as fast as the test calls it.
class BurstJob final : public Operation {
public:
    using Operation::Operation;
    // These methods let the test drive the busy state and the captions directly, without a device
    // exchange behind them.
    void begin() { setBusy(true); }
    void caption(const QString& text) { reportCaption(text); }
    void end() { setBusy(false); }
};

// A burst of a job's captions reaches the status bar at the screen's pace: the job's name,
// the first caption, and the newest at the end of the frame; nothing more within one frame.
TEST(MainWindow, TheStatusBarFollowsABurstOfCaptionsAtTheScreensPace) {
    ScriptedRig rig;
    PageHost& host = rig.window->host();
    qint64 now = 0;
    // The clock is replaced before the job is bound, so the whole burst is timed by `now` and does
    // not depend on the speed of the machine.
    host.jobTextPace().setClock([&now] { return now; });
    BurstJob job(*rig.link);
    // The name is given in lower case and appears as "Burst" in the status bar, followed by a
    // colon and the caption if there is one.
    host.bindJob(job, [] { return QStringLiteral("burst"); });
    QStringList shown;
    QObject::connect(&host, &PageHost::jobTextChanged, [&](const QString& text) { shown << text; });

    now = 1000;
    job.begin();
    // `now` does not move and no events are processed in this loop, so caption 1 is shown and the
    // other 999 each replace the one waiting before.
    for (int i = 1; i <= 1000; ++i) job.caption(QString::number(i));  // all within one frame
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Burst"), QStringLiteral("Burst: 1")}));
    // Running the event loop lets the frame end, which shows the newest caption, 1000, and none of
    // those between.
    ASSERT_TRUE(test::waitUntil(2000, [&] { return !host.jobTextPace().waiting(); }));
    EXPECT_EQ(rig.window->L_StatusJob->text(), QStringLiteral("Burst: 1000"));
    // 100 ms is past the end of the frame, so a new caption would show at once. That nothing
    // appears is due to the unchanged text, not to the pace.
    now += 100;
    job.caption(QStringLiteral("1000"));  // the same again: nothing to show
    job.end();
    // The full history has four entries for 1001 captions. The empty one comes from end(), which
    // clears the job's text immediately, without waiting for a frame.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Burst"), QStringLiteral("Burst: 1"), QStringLiteral("Burst: 1000"),
                                  QString()}));
    EXPECT_TRUE(rig.window->L_StatusJob->text().isEmpty());
}

}  // namespace
}  // namespace qal
