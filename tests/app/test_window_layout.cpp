// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a person uses it: every text whole at any font size, settings that come back
// on the next start, the device address set from the window, the service pages.

#include "app/address_dialog.h"
#include "app/device_endpoint.h"
#include "app/info_dialog.h"
#include "app/main_window.h"
#include "display/display_page.h"
#include "firmware/download_page.h"
#include "memory/memory_page.h"
#include "receiver/receiver_page.h"
#include "recorder/recorder_page.h"
#include "link/device_link.h"
#include "link/tcp_device_socket.h"
#include "memory/slot_grid.h"
#include "support/processes.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_socket.h"
#include "support/wait_until.h"
#include "support/window_rig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QMenuBar>
#include <QKeySequence>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace qal {
namespace {

using test::ScriptedDialogs;
using test::waitUntil;
using test::WindowRig;  // over a scripted socket: no device answers unless a test scripts it

// What a control's text needs beyond the control's own size; empty when it fits.
QString overflow(const QWidget* widget) {
    QSize need;
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty() || label->pixmap().cacheKey() != 0) return {};
        need = label->sizeHint();
        text = label->text();
    } else if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        need = button->sizeHint();
        text = button->text();
    } else if (auto* group = qobject_cast<const QGroupBox*>(widget)) {
        if (group->title().isEmpty()) return {};
        need = QSize(group->fontMetrics().horizontalAdvance(group->title()) + 16, 0);
        text = group->title();
    } else {
        return {};
    }
    if (need.width() <= widget->width() && need.height() <= widget->height()) return {};
    return QStringLiteral("%1 \"%2\": needs %3 x %4, has %5 x %6")
        .arg(widget->objectName(), text)
        .arg(need.width())
        .arg(need.height())
        .arg(widget->width())
        .arg(widget->height());
}

// Every visible control of `root` whose text does not fit, and every two sibling controls
// with text that overlap.
QStringList textProblems(QWidget* root) {
    QStringList problems;
    const auto widgets = root->findChildren<QWidget*>();
    QList<QWidget*> texts;
    for (QWidget* widget : widgets) {
        if (!widget->isVisible()) continue;
        if (!qobject_cast<QLabel*>(widget) && !qobject_cast<QAbstractButton*>(widget) &&
            !qobject_cast<QGroupBox*>(widget))
            continue;
        if (qobject_cast<QAbstractButton*>(widget) && !widget->objectName().isEmpty() &&
            widget->parentWidget()->inherits("QDialogButtonBox"))
            continue;
        const QString problem = overflow(widget);
        if (!problem.isEmpty()) problems << problem;
        texts << widget;
    }
    for (int i = 0; i < texts.size(); ++i)
        for (int j = i + 1; j < texts.size(); ++j) {
            QWidget* a = texts[i];
            QWidget* b = texts[j];
            if (a->parentWidget() != b->parentWidget()) continue;
            if (a->geometry().intersects(b->geometry()))
                problems << QStringLiteral("%1 overlaps %2").arg(a->objectName(), b->objectName());
        }
    return problems;
}

// The font size, and the process's scale factor (QT_SCALE_FACTOR; CTest runs these cases
// at 1 and at 2).
class WindowText : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        m_font = QApplication::font();
        QFont font = m_font;
        font.setPointSize(GetParam());
        QApplication::setFont(font);
        QString error;
        ASSERT_TRUE(applyStyle(&error)) << error.toStdString();
    }
    void TearDown() override {
        qApp->setStyleSheet(QString());
        QApplication::setFont(m_font);
    }
    QFont m_font;
};

TEST_P(WindowText, EveryPageShowsItsTextsWholeAtTheSmallestWindow) {
    WindowRig rig;
    TFMain& w = *rig.window;
    w.setServicePagesShown(true);
    w.show();
    // The smallest window the layouts allow: the picture and the grids scroll, texts do not clip.
    QApplication::processEvents();
    w.resize(w.minimumSize());
    QApplication::processEvents();
    for (QWidget* page :
         std::initializer_list<QWidget*>{w.TS_Download, w.TS_Dispcpy, w.TS_QAL71, w.TS_Speicher, w.TS_Recorder}) {
        w.PC_main->setCurrentWidget(page);
        QApplication::processEvents();
        EXPECT_EQ(textProblems(page), QStringList()) << page->objectName().toStdString();
    }
    // The top bar, and the captions that change while a job runs.
    EXPECT_EQ(textProblems(w.centralWidget()->findChild<QWidget*>(QStringLiteral("GroupBox2"))), QStringList());
    w.PC_main->setCurrentWidget(w.TS_Download);
    w.TS_Download->L_Send->setText(QStringLiteral("Clearing memory:"));
    w.TS_Download->L_Bytes->setText(QStringLiteral("4194304"));
    w.TS_Recorder->L_Deco->setText(QStringLiteral("Compression Rate: 3.97"));
    QApplication::processEvents();
    w.resize(w.minimumSize());
    QApplication::processEvents();
    EXPECT_EQ(textProblems(w.TS_Download), QStringList());
    EXPECT_FALSE(w.TS_Download->L_Send->geometry().intersects(w.TS_Download->L_Bytes->geometry()));

    w.DLG_Info->show();
    QApplication::processEvents();
    EXPECT_EQ(textProblems(w.DLG_Info), QStringList());
    w.DLG_Info->hide();

    DeviceAddressDialog address({QStringLiteral("127.0.0.1"), 55555});
    address.show();
    QApplication::processEvents();
    EXPECT_EQ(textProblems(&address), QStringList());
}

INSTANTIATE_TEST_SUITE_P(FontSizes, WindowText, ::testing::Values(9, 12, 16),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "pt"; });

TEST(WindowLook, PictureShownWholeOrScrolledAndWindowResizable) {
    WindowRig rig;
    TFMain& w = *rig.window;
    w.show();
    w.PC_main->setCurrentWidget(w.TS_Dispcpy);
    w.resize(1600, 1000);
    QApplication::processEvents();
    // Room enough: the whole 810 x 490 bitmap is in view.
    EXPECT_EQ(w.TS_Dispcpy->I_Scan->size(), QSize(810, 490));
    EXPECT_GE(w.TS_Dispcpy->SC_Scan->viewport()->width(), 810);
    EXPECT_GE(w.TS_Dispcpy->SC_Scan->viewport()->height(), 490);
    // Smaller than the picture: the picture keeps its size and scrolls.
    w.resize(w.minimumSize());
    QApplication::processEvents();
    EXPECT_EQ(w.TS_Dispcpy->I_Scan->size(), QSize(810, 490));
    EXPECT_LT(w.TS_Dispcpy->SC_Scan->viewport()->width(), 810);
}

// On a screen smaller than the pages need (a 16 pt font on the offscreen platform's screen)
// the window stays within the screen, and every button of every page and the status bar can
// be brought into view.
TEST(WindowLook, FitsASmallScreenAndEveryControlCanBeReached) {
    const QFont before = QApplication::font();
    QFont large = before;
    large.setPointSize(16);
    QApplication::setFont(large);
    {
        WindowRig rig;
        TFMain& w = *rig.window;
        w.setServicePagesShown(true);
        w.show();
        QApplication::processEvents();
        const QRect room = w.screen()->availableGeometry();
        EXPECT_LE(w.width(), room.width());
        EXPECT_LE(w.height(), room.height());
        EXPECT_TRUE(w.rect().contains(w.statusBar()->geometry()));
        auto* scroller = w.findChild<QScrollArea*>(QStringLiteral("ClientScroller"));
        ASSERT_NE(scroller, nullptr);
        for (QWidget* page :
             std::initializer_list<QWidget*>{w.TS_Download, w.TS_Dispcpy, w.TS_QAL71, w.TS_Speicher, w.TS_Recorder}) {
            w.PC_main->setCurrentWidget(page);
            QApplication::processEvents();
            for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
                if (!button->isVisibleTo(page)) continue;
                SCOPED_TRACE(page->objectName().toStdString() + " " + button->objectName().toStdString());
                scroller->ensureWidgetVisible(button, 0, 0);
                const QRect shown(button->mapTo(scroller->viewport(), QPoint(0, 0)), button->size());
                EXPECT_TRUE(scroller->viewport()->rect().intersects(shown));
            }
        }
        // A size restored from a larger screen comes back within this one.
        w.resize(room.width() + 500, room.height() + 400);
        w.close();
    }
    QApplication::setFont(before);
    WindowRig rig;
    const QRect room = rig.window->screen()->availableGeometry();
    EXPECT_LE(rig.window->width(), room.width());
    EXPECT_LE(rig.window->height(), room.height());
}

// Every page's buttons have a mnemonic letter, none used twice on a page nor by a menu.
TEST(WindowLook, EveryPageButtonHasAMnemonicOfItsOwn) {
    WindowRig rig;
    TFMain& w = *rig.window;
    QSet<QKeySequence> menus;
    for (QAction* menu : w.menuBar()->actions()) menus << QKeySequence::mnemonic(menu->text());
    for (QWidget* page :
         std::initializer_list<QWidget*>{w.TS_Download, w.TS_Dispcpy, w.TS_QAL71, w.TS_Speicher, w.TS_Recorder}) {
        QSet<QKeySequence> used = menus;
        for (QPushButton* button : page->findChildren<QPushButton*>()) {
            SCOPED_TRACE(page->objectName().toStdString() + " " + button->objectName().toStdString());
            const QString text = button->text();
            if (text.isEmpty() || !text[0].isLetter()) continue;  // "-" and "+" have no letter
            const QKeySequence key = QKeySequence::mnemonic(text);
            EXPECT_FALSE(key.isEmpty()) << text.toStdString();
            EXPECT_FALSE(used.contains(key)) << text.toStdString();
            used << key;
        }
    }
}

TEST(WindowLook, ControlsAreNamedAndReachableByKeyboard) {
    WindowRig rig;
    TFMain& w = *rig.window;
    // Every input has a caption that names it (a buddy label or its own text) or an accessible name.
    QSet<QWidget*> buddies;
    for (QLabel* label : w.findChildren<QLabel*>())
        if (label->buddy()) buddies.insert(label->buddy());
    for (QWidget* input : w.findChildren<QWidget*>()) {
        const bool isInput = qobject_cast<QLineEdit*>(input) || qobject_cast<QSpinBox*>(input) ||
                             qobject_cast<QAbstractItemView*>(input) || input->inherits("QComboBox") ||
                             input->inherits("QProgressBar");
        if (!isInput || input->objectName().isEmpty() || input->objectName().startsWith(QLatin1String("qt_"))) continue;
        if (qobject_cast<QLineEdit*>(input) && input->parentWidget()->inherits("QAbstractSpinBox")) continue;
        if (qobject_cast<QLineEdit*>(input) && input->parentWidget()->inherits("QComboBox")) continue;
        EXPECT_TRUE(buddies.contains(input) || !input->accessibleName().isEmpty()) << input->objectName().toStdString();
    }
    for (QLabel* label : {w.TS_Dispcpy->Label5, w.TS_Dispcpy->Label6, w.TS_Dispcpy->Label7, w.TS_Dispcpy->Label8,
                          w.TS_Dispcpy->Label9, w.TS_Download->Label2})
        EXPECT_NE(label->buddy(), nullptr) << label->objectName().toStdString();

    // The frame colour swatch takes the focus, and Space chooses the colour.
    EXPECT_NE(w.TS_Dispcpy->S_Rahmen->focusPolicy() & Qt::TabFocus, 0);
    rig.dialogs.colourAnswers.push_back(QColor(Qt::red));
    w.show();
    w.PC_main->setCurrentWidget(w.TS_Dispcpy);
    w.TS_Dispcpy->S_Rahmen->setFocus();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(w.TS_Dispcpy->S_Rahmen, &space);
    EXPECT_EQ(rig.dialogs.log, QStringList{QStringLiteral("colour")});
    EXPECT_EQ(w.TS_Dispcpy->CD_Rahmen, QColor(Qt::red));

    // Tab goes through the Display Copy page in reading order.
    const QStringList expected{QStringLiteral("SE_X"),     QStringLiteral("SE_Y"),      QStringLiteral("SE_B"),
                               QStringLiteral("SE_H"),     QStringLiteral("RB_GVGA"),   QStringLiteral("RB_DWVGA"),
                               QStringLiteral("S_Rahmen"), QStringLiteral("B_Dispcpy"), QStringLiteral("B_Clip")};
    QStringList chain;
    QWidget* at = w.TS_Dispcpy->SE_X;
    for (int i = 0; i < 200 && chain.size() < expected.size(); ++i, at = at->nextInFocusChain())
        if (expected.contains(at->objectName()) && !chain.contains(at->objectName())) chain << at->objectName();
    EXPECT_EQ(chain, expected);
}

// ---- status bar -----------------------------------------------------------------------------

TEST(WindowStatus, ShowsAddressConnectionImageVersionAndJob) {
    WindowRig rig;
    TFMain& w = *rig.window;
    StoredEndpoint endpoint({QStringLiteral("127.0.0.1"), 4242});
    w.setDeviceEndpoint(&endpoint);
    EXPECT_EQ(w.L_StatusAddress->text(), QStringLiteral("Device: 127.0.0.1:4242"));
    EXPECT_EQ(w.L_StatusConnection->text(), QStringLiteral("not connected"));
    EXPECT_EQ(w.L_StatusImage->text(), QStringLiteral("image unknown"));
    EXPECT_EQ(w.L_StatusVersion->text(), QStringLiteral("no version text"));
    EXPECT_TRUE(w.L_StatusJob->text().isEmpty());

    QCoro::waitFor(rig.link->OpenConnection());  // the scripted probe answers
    EXPECT_EQ(w.L_StatusConnection->text(), QStringLiteral("connected"));
    w.TS_Download->CB_Konfiguration->setChecked(true);
    EXPECT_EQ(w.L_StatusImage->text(), QStringLiteral("Pocket Software active"));
    w.setJobText(QStringLiteral("Scanning column 12 of 800"));
    EXPECT_EQ(w.L_StatusJob->text(), QStringLiteral("Scanning column 12 of 800"));
    // Every field is shown, not only set: a text in a hidden label tells nobody anything.
    for (const QLabel* field :
         {w.L_StatusAddress, w.L_StatusConnection, w.L_StatusImage, w.L_StatusVersion, w.L_StatusJob})
        EXPECT_TRUE(field->isVisibleTo(&w)) << field->objectName().toStdString();
    w.setDeviceEndpoint(nullptr);
}

// ---- device address -------------------------------------------------------------------------

TEST(DeviceAddressInput, ChecksHostAndPort) {
    const struct {
        const char* host;
        const char* port;
        const char* expected;  // nullptr: refused
    } cases[] = {
        {"127.0.0.1", "55555", "127.0.0.1:55555"},
        {" 127.0.0.1 ", "", "127.0.0.1:55555"},  // no port: the device's port
        {"pocket.local", "4000", "pocket.local:4000"},
        {"::1", "55555", "[::1]:55555"},
        {"", "55555", nullptr},
        {"127.0.0.1", "0", nullptr},
        {"127.0.0.1", "65536", nullptr},
        {"127.0.0.1", "12a", nullptr},
        {"bad host", "55555", nullptr},
        {"127.0.0.1:80", "55555", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " / " + c.port);
        QString error;
        const auto address = checkDeviceAddressInput(QString::fromLatin1(c.host), QString::fromLatin1(c.port), &error);
        if (c.expected) {
            ASSERT_TRUE(address.has_value()) << error.toStdString();
            EXPECT_EQ(address->toString(), QString::fromLatin1(c.expected));
            EXPECT_TRUE(error.isEmpty());
        } else {
            EXPECT_FALSE(address.has_value());
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST(DeviceAddressInput, DialogShowsTheDefaultAndRefusesWhatIsNoAddress) {
    DeviceAddressDialog dialog({QStringLiteral("127.0.0.1"), 4000});
    QPushButton* ok = dialog.Buttons->button(QDialogButtonBox::Ok);
    EXPECT_EQ(dialog.E_Host->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(dialog.E_Port->text(), QStringLiteral("4000"));
    EXPECT_EQ(dialog.E_Host->placeholderText(), defaultDeviceAddress().host);
    EXPECT_TRUE(
        dialog.findChild<QLabel*>(QStringLiteral("L_Default"))->text().contains(defaultDeviceAddress().toString()));
    EXPECT_TRUE(ok->isEnabled());
    dialog.E_Host->setText(QString());
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(dialog.L_Problem->text().isEmpty());
    dialog.E_Host->setText(QStringLiteral("127.0.0.2"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.address()->toString(), QStringLiteral("127.0.0.2:4000"));
    // "Restore Defaults" puts the device's own address back (shown, not connected to).
    dialog.Buttons->button(QDialogButtonBox::RestoreDefaults)->click();
    EXPECT_EQ(dialog.address()->toString(), defaultDeviceAddress().toString());
}

TEST(DeviceAddressInput, CommandLineThenEnvironmentThenSettingThenDefault) {
    const QString cli = QStringLiteral("127.0.0.1:1001");
    const QString env = QStringLiteral("127.0.0.1:1002");
    const QString saved = QStringLiteral("127.0.0.1:1003");
    const struct {
        QString cli, env, saved;
        QString expected;  // empty: refused
    } cases[] = {
        {cli, env, saved, cli},
        {{}, env, saved, env},
        {{}, {}, saved, saved},
        {{}, {}, {}, defaultDeviceAddress().toString()},
        {{}, {}, QStringLiteral("not an address!"), defaultDeviceAddress().toString()},
        {QStringLiteral("bad address!"), env, saved, {}},
        {{}, QStringLiteral("bad address!"), saved, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.cli + QLatin1Char('|') + c.env + QLatin1Char('|') + c.saved).toStdString());
        QString error;
        const auto address = windowDeviceAddress(c.cli, c.env, c.saved, &error);
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(address.has_value());
            EXPECT_FALSE(error.isEmpty());
        } else {
            ASSERT_TRUE(address.has_value());
            EXPECT_EQ(address->toString(), c.expected);
        }
    }
}

// The new address is used at once: the old connection closes, the new one is probed and
// opened, the mode and the version are asked as at start-up; the address is remembered.
TEST(DeviceAddressInput, NewAddressIsUsedAtOnceAgainstPocketSim) {
    test::SimProcess sim({QStringLiteral("--image"), QStringLiteral("pocket")});
    ASSERT_TRUE(sim.started());
    const DeviceAddress nowhere{QStringLiteral("127.0.0.1"), test::unusedPort()};
    std::optional<TcpEndpoint> endpoint;  // outlives the window
    {
        WindowRig rig(nowhere.port);
        TFMain& w = *rig.window;
        const ScriptedDialogs& dialogs = rig.dialogs;
        endpoint.emplace(*rig.tcpSocket, *rig.tcpProbe);
        w.setDeviceEndpoint(&*endpoint);
        w.FormCreate();
        waitUntil(5000, [&] { return w.startUpDone(); });
        ASSERT_EQ(dialogs.log, QStringList{QStringLiteral("information: Access Point QAL Pocket not found!")});
        // The box names the address tried and the system's reason.
        ASSERT_EQ(dialogs.details.size(), 1);
        EXPECT_TRUE(dialogs.details[0].contains(nowhere.toString())) << dialogs.details[0].toStdString();
        EXPECT_TRUE(dialogs.details[0].contains(QStringLiteral("Reason: "))) << dialogs.details[0].toStdString();

        const DeviceAddress there{QStringLiteral("127.0.0.1"), sim.port()};
        rig.dialogs.addressAnswers.push_back(there);
        w.MI_Address->trigger();
        waitUntil(5000, [&] { return !w.jobRunning(); });
        ASSERT_EQ(dialogs.addressesShown.size(), 1);
        EXPECT_EQ(dialogs.addressesShown[0].toString(), nowhere.toString());
        EXPECT_TRUE(w.CB_WLAN->isChecked());
        EXPECT_TRUE(w.TS_Download->CB_Konfiguration->isChecked());
        EXPECT_TRUE(w.TS_Download->GB_Download->isEnabled());
        waitUntil(5000, [&] { return !w.EWLANDevice->text().isEmpty(); });
        EXPECT_FALSE(w.EWLANDevice->text().isEmpty());
        EXPECT_EQ(w.L_StatusAddress->text(), QStringLiteral("Device: ") + there.toString());
        EXPECT_EQ(QSettings().value(QStringLiteral("device/address")).toString(), there.toString());

        // Cancelled: nothing changes.
        w.MI_Address->trigger();
        EXPECT_TRUE(w.CB_WLAN->isChecked());
    }
}

// ---- service pages --------------------------------------------------------------------------

TEST(ServicePages, OffByDefaultOnShowsMemoryAndReceiverPagesAndIsRemembered) {
    {
        WindowRig rig;
        TFMain& w = *rig.window;
        EXPECT_FALSE(w.MI_ServicePages->isChecked());
        EXPECT_FALSE(w.PC_main->isTabVisible(w.PC_main->indexOf(w.TS_Speicher)));
        EXPECT_FALSE(w.PC_main->isTabVisible(w.PC_main->indexOf(w.TS_QAL71)));
        // Off: the Recorder page is visible index 2, with the recorder routing and the memory files.
        w.showVisiblePage(TFMain::kPageRecorder);
        EXPECT_TRUE(w.isRecorderPageShown());

        w.MI_ServicePages->trigger();
        EXPECT_TRUE(w.PC_main->isTabVisible(w.PC_main->indexOf(w.TS_Speicher)));
        EXPECT_TRUE(w.PC_main->isTabVisible(w.PC_main->indexOf(w.TS_QAL71)));
        // The receiver page now stands where the Recorder page was: the routing follows the page.
        w.PC_main->setCurrentWidget(w.TS_QAL71);
        EXPECT_EQ(w.visiblePageIndex(), 2);
        EXPECT_FALSE(w.isRecorderPageShown());
        w.PC_main->setCurrentWidget(w.TS_Recorder);
        EXPECT_TRUE(w.isRecorderPageShown());

        // File > Open and File > Save on the memory page are the memory files.
        w.PC_main->setCurrentWidget(w.TS_Speicher);
        w.MI_Oeffnen->trigger();
        w.MI_Speichern->trigger();
        EXPECT_EQ(rig.dialogs.log, (QStringList{QStringLiteral("open: Memory file *.Mem|*.Mem"),
                                                QStringLiteral("save: Speicherplatz-Datei *.Mem|*.Mem")}));
        // Nothing on the receiver page.
        w.PC_main->setCurrentWidget(w.TS_QAL71);
        w.MI_Oeffnen->trigger();
        w.MI_Speichern->trigger();
        EXPECT_EQ(rig.dialogs.log.size(), 2);
    }
    {
        WindowRig rig;
        EXPECT_TRUE(rig.window->MI_ServicePages->isChecked());
        EXPECT_TRUE(rig.window->PC_main->isTabVisible(rig.window->PC_main->indexOf(rig.window->TS_Speicher)));
        // Turned off while shown: the window goes back to the first page.
        rig.window->PC_main->setCurrentWidget(rig.window->TS_Speicher);
        rig.window->MI_ServicePages->trigger();
        EXPECT_EQ(rig.window->PC_main->currentWidget(), rig.window->TS_Download);
        EXPECT_FALSE(rig.window->PC_main->isTabVisible(rig.window->PC_main->indexOf(rig.window->TS_Speicher)));
    }
}

// With the service pages off, no key that switches pages reaches them, from any page and in
// either direction; with them on, the keys go through every page in order.
TEST(ServicePages, HiddenPagesAreOutOfReachOfTheKeys) {
    struct Key {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int step;
    };
    const Key keys[] = {
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {"Ctrl+PageDown", Qt::Key_PageDown, Qt::ControlModifier, 1},
        {"Ctrl+PageUp", Qt::Key_PageUp, Qt::ControlModifier, -1},
    };
    WindowRig rig;
    TFMain& w = *rig.window;
    w.show();
    w.activateWindow();  // the shortcuts are the active window's
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (bool servicePages : {false, true}) {
        if (w.MI_ServicePages->isChecked() != servicePages) w.MI_ServicePages->trigger();
        QList<QWidget*> order = {w.TS_Download, w.TS_Dispcpy, w.TS_Recorder};
        if (servicePages) order = {w.TS_Download, w.TS_Dispcpy, w.TS_QAL71, w.TS_Speicher, w.TS_Recorder};
        for (const Key& k : keys) {
            for (int from = 0; from < order.size(); ++from) {
                SCOPED_TRACE(std::string(k.name) + " from " + order[from]->objectName().toStdString() +
                             (servicePages ? ", service pages on" : ", service pages off"));
                w.PC_main->setCurrentWidget(order[from]);
                QTest::keyClick(w.PC_main, Qt::Key(k.key), k.modifiers);
                const int to = int((from + k.step + order.size()) % order.size());
                EXPECT_EQ(w.PC_main->currentWidget(), order[to]);
            }
        }
        // Whatever asks for a hidden page gets the first page instead.
        if (!servicePages) {
            w.PC_main->setCurrentWidget(w.TS_Speicher);
            EXPECT_EQ(w.PC_main->currentWidget(), w.TS_Download);
        }
    }
}

// What a job said when it ended belongs to its page: another page shows no job text.
TEST(WindowStatus, TheLastJobsTextLeavesWithItsPage) {
    WindowRig rig;
    TFMain& w = *rig.window;
    w.PC_main->setCurrentWidget(w.TS_Dispcpy);
    w.setJobText(QStringLiteral("Live ended after 3 frames"));
    w.PC_main->setCurrentWidget(w.TS_Recorder);
    EXPECT_TRUE(w.L_StatusJob->text().isEmpty());
}

// ---- settings -------------------------------------------------------------------------------

TEST(WindowSettings, EverythingComesBackOnTheNextStart) {
    QTemporaryDir folders;
    const QString firmwareDir = folders.filePath(QStringLiteral("fw"));
    const QString bitmapDir = folders.filePath(QStringLiteral("bmp"));
    const QString recorderDir = folders.filePath(QStringLiteral("rec"));
    for (const QString& dir : {firmwareDir, bitmapDir, recorderDir}) QDir().mkpath(dir);
    QByteArray geometry;
    {
        WindowRig rig;
        TFMain& w = *rig.window;
        w.show();
        w.resize(w.minimumWidth() + 37, w.minimumHeight() + 23);
        QApplication::processEvents();
        w.MI_ServicePages->trigger();
        rig.probe->answer = false;  // the new address is tried at once; nothing answers there
        rig.dialogs.addressAnswers.push_back(DeviceAddress{QStringLiteral("127.0.0.1"), test::unusedPort()});
        w.MI_Address->trigger();
        rig.dialogs.log.clear();
        w.TS_Download->RB_LAN->setChecked(true);  // the update group is disabled without a device
        w.TS_Dispcpy->RB_DVGA->click();
        w.TS_Dispcpy->SE_X->setValue(20);
        rig.dialogs.colourAnswers.push_back(QColor(0x12, 0x34, 0x56));
        w.TS_Dispcpy->S_RahmenMouseUp();
        w.TS_Recorder->CB_Deco->setChecked(false);
        // The Recorder's folder, picked in the folder tree.
        auto* folderModel = qobject_cast<QFileSystemModel*>(w.TS_Recorder->DLB_RFile->model());
        w.TS_Recorder->DLB_RFile->setCurrentIndex(folderModel->index(recorderDir));
        ASSERT_EQ(w.TS_Recorder->recorderFolder(), recorderDir);
        w.showVisiblePage(TFMain::kPageDownload);
        rig.dialogs.fileAnswers.push_back(firmwareDir + QStringLiteral("/x.Bin"));
        w.MI_Oeffnen->trigger();
        w.PC_main->setCurrentWidget(w.TS_Dispcpy);
        rig.dialogs.fileAnswers.push_back(std::nullopt);
        w.MI_Speichern->trigger();  // cancelled: the bitmap folder is not set
        w.PC_main->setCurrentWidget(w.TS_Speicher);
        geometry = w.saveGeometry();
        w.close();
    }
    WindowRig rig;
    TFMain& w = *rig.window;
    EXPECT_TRUE(w.MI_ServicePages->isChecked());
    EXPECT_EQ(w.deviceEndpoint().address().host, QStringLiteral("127.0.0.1"));
    EXPECT_NE(w.deviceEndpoint().address().port, kDevicePort);
    EXPECT_TRUE(w.TS_Download->RB_LAN->isChecked());
    EXPECT_EQ(w.host().OD_App.filter, QStringLiteral("LAN Driver *.Bin|*.Bin"));
    EXPECT_TRUE(w.TS_Dispcpy->RB_DVGA->isChecked());
    EXPECT_EQ(w.TS_Dispcpy->SE_X->value(), 20);
    EXPECT_EQ(w.TS_Dispcpy->SE_Y->value(), 93);
    EXPECT_EQ(w.TS_Dispcpy->SE_B->value(), 520);
    EXPECT_EQ(w.TS_Dispcpy->SE_H->value(), 387);
    EXPECT_EQ(w.TS_Dispcpy->I_Scan->size(), QSize(530, 397));
    EXPECT_EQ(w.TS_Dispcpy->CD_Rahmen, QColor(0x12, 0x34, 0x56));
    EXPECT_FALSE(w.TS_Recorder->CB_Deco->isChecked());
    EXPECT_EQ(w.TS_Recorder->recorderFolder(), recorderDir);
    // Each file dialog starts in its own last folder.
    w.showVisiblePage(TFMain::kPageDownload);
    w.MI_Oeffnen->trigger();
    w.PC_main->setCurrentWidget(w.TS_Dispcpy);
    w.MI_Speichern->trigger();
    ASSERT_EQ(rig.dialogs.fileSettings.size(), 2);
    EXPECT_EQ(rig.dialogs.fileSettings[0].folder, firmwareDir);
    EXPECT_TRUE(rig.dialogs.fileSettings[1].folder.isEmpty());
    // The page shown last comes back after start-up; the window's size too.
    w.PC_main->setCurrentWidget(w.TS_Download);
    w.FormCreate();
    waitUntil(5000, [&] { return w.startUpDone(); });
    EXPECT_EQ(w.PC_main->currentWidget(), w.TS_Speicher);
    rig.dialogs.log.clear();
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.saveGeometry().size(), geometry.size());
}

}  // namespace
}  // namespace qal
