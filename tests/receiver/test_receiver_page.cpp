// SPDX-License-Identifier: GPL-3.0-or-later
// The hidden receiver page: level steps, the audio device list, the grip moved by the device.

#include "app/main_window.h"
#include "display/display_page.h"
#include "firmware/download_page.h"
#include "memory/memory_page.h"
#include "receiver/receiver_page.h"
#include "recorder/recorder_page.h"
#include "link/device_link.h"
#include "receiver/shape_widget.h"
#include "support/scripted_socket.h"
#include "support/shown_text.h"
#include "support/window_rig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <array>

namespace qal {
namespace {

// Drives the receiver tab of a real main window and checks what its controls show afterwards. The
// fixture brings up the window rig with a 200 ms timeout, and GoogleTest builds a new one for each
// test, so no level, list or grip position carries over. Most tests act on the widgets directly,
// by clicking or setting a value. The grip test instead opens the link, scripts a reply on the
// socket and lets an exchange carry it to the page.
class ReceiverPage : public ::testing::Test, public test::WindowRig {
protected:
    ReceiverPage() : WindowRig(test::WindowOptions{.timeout_ms = 200}) {}
};

TEST_F(ReceiverPage, ControlsAtTheirPlaces) {
    TFMain& w = *window;
    // The tab is hidden but still part of the tab widget, so its index and its title can be read.
    EXPECT_FALSE(w.PC_main->isTabVisible(w.PC_main->indexOf(w.TS_QAL71)));
    EXPECT_EQ(w.PC_main->tabText(w.PC_main->indexOf(w.TS_QAL71)), QStringLiteral("QAL38E"));
    // Layouts place the controls; the wheel and its grip keep their sizes and their places
    // relative to each other (the grip at the wheel's top, 40 pixels in).
    const char* const names[] = {"I_Display", "S_Wheel",    "S_Grip",  "E_Ebene", "B_Minus",  "B_PLus", "B_Capture",
                                 "B_End",     "SB_Display", "CB_Mess", "B_Audio", "CB_Audio", "CB_AOK"};
    for (const char* name : names) {
        auto* widget = w.TS_QAL71->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
    }
    EXPECT_EQ(w.TS_QAL71->S_Wheel->size(), QSize(100, 100));
    EXPECT_EQ(w.TS_QAL71->S_Grip->size(), QSize(20, 29));
    // Comparing the difference keeps the check independent of where the layout puts the pair. The
    // 40 centres the grip on the wheel: (100 - 20) / 2.
    EXPECT_EQ(w.TS_QAL71->S_Grip->pos() - w.TS_QAL71->S_Wheel->pos(), QPoint(40, 0));
    EXPECT_EQ(w.TS_QAL71->L_Sample->text(), QStringLiteral("Sample: 0"));
    EXPECT_EQ(w.TS_QAL71->L_Rate->text(), QStringLiteral("Samplerate: 0"));
    EXPECT_EQ(test::shownText(w.TS_QAL71->B_End->text()), QStringLiteral("Ende"));
    EXPECT_FALSE(w.TS_QAL71->B_End->isEnabled());
    EXPECT_EQ(w.TS_QAL71->CB_Mess->text(), QStringLiteral("Spektrum mit Messgenauigkeit"));
    EXPECT_EQ(w.TS_QAL71->CB_AOK->text(), QStringLiteral("Verwendung möglich"));
    EXPECT_EQ(w.TS_QAL71->E_Ebene->text(), QStringLiteral("*.*"));
    EXPECT_TRUE(w.TS_QAL71->E_Ebene->isReadOnly());
    EXPECT_EQ(w.TS_QAL71->SB_Display->maximum(), 64575);
    EXPECT_EQ(w.TS_QAL71->SB_Display->singleStep(), 10);
    EXPECT_EQ(w.TS_QAL71->SB_Display->pageStep(), 100);
    EXPECT_EQ(w.TS_QAL71->S_Wheel->brush().color(), QColor(0xC0, 0xC0, 0xC0));
    ASSERT_EQ(w.TS_QAL71->CB_Audio->count(), 1);
    // This start text is a different string from the first entry that a press of B_Audio puts in
    // the list.
    EXPECT_EQ(w.TS_QAL71->CB_Audio->currentText(), QStringLiteral("keine Audio-Device"));
}

TEST_F(ReceiverPage, LevelSteps) {
    struct Case {
        QString start;
        bool plus;
        QString expected;
        bool reportsError;
    };
    // The level stays within 1 to 16: a step past either end leaves the text alone and raises no
    // message, while 15 still steps up to 16. Text that is not a number also stays, but brings up
    // one message.
    const Case cases[] = {
        {QStringLiteral("16"), true, QStringLiteral("16"), false},
        {QStringLiteral("1"), false, QStringLiteral("1"), false},
        {QStringLiteral("5"), true, QStringLiteral("6"), false},
        {QStringLiteral("5"), false, QStringLiteral("4"), false},
        {QStringLiteral("15"), true, QStringLiteral("16"), false},
        {QStringLiteral("*.*"), true, QStringLiteral("*.*"), true},
        {QStringLiteral("*.*"), false, QStringLiteral("*.*"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.start + (c.plus ? " +" : " -")).toStdString());
        // All cases share one window and one log. Without clearing, the second '*.*' case would
        // count two messages instead of one.
        dialogs.log.clear();
        // The field is read-only for the user, yet setText still works from code.
        window->TS_QAL71->E_Ebene->setText(c.start);
        (c.plus ? window->TS_QAL71->B_PLus : window->TS_QAL71->B_Minus)->click();
        EXPECT_EQ(window->TS_QAL71->E_Ebene->text(), c.expected);
        EXPECT_EQ(dialogs.log.size(), c.reportsError ? 1 : 0);
        if (c.reportsError) {
            EXPECT_EQ(dialogs.log.value(0), QStringLiteral("information: '*.*' is not a valid integer value"));
        }
    }
}

TEST_F(ReceiverPage, AudioDeviceList) {
    auto items = [this] {
        QStringList list;
        for (int i = 0; i < window->TS_QAL71->CB_Audio->count(); ++i) list << window->TS_QAL71->CB_Audio->itemText(i);
        return list;
    };
    // The platform's own list (Qt Multimedia): however many devices this machine has.
    window->TS_QAL71->B_Audio->click();
    ASSERT_GE(window->TS_QAL71->CB_Audio->count(), 1);
    EXPECT_EQ(window->TS_QAL71->CB_Audio->itemText(0), QStringLiteral("kein Audio-Device"));
    // The last entry ends up selected; on a machine without devices that is entry 0, the only one.
    EXPECT_EQ(window->TS_QAL71->CB_Audio->currentIndex(), window->TS_QAL71->CB_Audio->count() - 1);

    // Replacing the name source makes the remaining results independent of the machine's hardware.
    window->TS_QAL71->audioOutputNames = [] { return QStringList(); };
    window->TS_QAL71->B_Audio->click();
    EXPECT_EQ(items(), QStringList{QStringLiteral("kein Audio-Device")});
    EXPECT_EQ(window->TS_QAL71->CB_Audio->currentIndex(), 0);

    window->TS_QAL71->audioOutputNames = [] {
        return QStringList{QStringLiteral("Speakers"), QStringLiteral("Headset")};
    };
    // The second press shows that the list is rebuilt: if entries were appended, Speakers and
    // Headset would appear twice.
    for (int press = 0; press < 2; ++press) {
        window->TS_QAL71->B_Audio->click();
        EXPECT_EQ(items(), (QStringList{QStringLiteral("kein Audio-Device"), QStringLiteral("Speakers"),
                                        QStringLiteral("Headset")}));
        EXPECT_EQ(window->TS_QAL71->CB_Audio->currentText(), QStringLiteral("Headset"));
    }
}

TEST_F(ReceiverPage, ScrollBarPositionIsKept) {
    // 1230 lies below the bar's maximum of 64575, so Qt does not clamp it.
    window->TS_QAL71->SB_Display->setValue(1230);
    EXPECT_EQ(window->TS_QAL71->DisplayPosition, 1230);
}

TEST_F(ReceiverPage, GripMovesOnTheRecorderRoutingOnly) {
    ASSERT_TRUE(QCoro::waitFor(link->OpenConnection()));
    // Read once, before both exchanges, so the final start + 16 also proves that the first one
    // added nothing.
    const int start = window->TS_QAL71->S_Grip->x();
    // One request; the reply: a grip movement of 16 pixels, then a status item.
    auto exchange = [this] {
        // The reply has to be queued before the exchange sends, and it serves one send, so each
        // call queues its own. The upper half of 0x00100002 is 0x0010, the 16 pixels expected
        // below.
        socket->replyToNextSend({test::frame(test::word(0x00100002) + test::word(6))});
        ExchangeRule rule;
        rule.waitValue = -1;
        const std::array<std::uint8_t, 1> request{0};
        const ExchangeResult result = QCoro::waitFor(link->exchange(request, rule));
        // Rules out a timeout, so a grip that stays put on the download page cannot be explained
        // by a reply that never came.
        EXPECT_NE(result.kind, EndKind::Timeout);
    };
    window->showVisiblePage(TFMain::kPageDownload);
    exchange();
    EXPECT_EQ(window->TS_QAL71->S_Grip->x(), start);
    // The same bytes as before now move the grip; only the visible page has changed.
    window->showVisiblePage(TFMain::kPageRecorder);
    exchange();
    EXPECT_EQ(window->TS_QAL71->S_Grip->x(), start + 16);
    // The movement is purely horizontal: the grip's top stays level with the wheel's.
    EXPECT_EQ(window->TS_QAL71->S_Grip->y(), window->TS_QAL71->S_Wheel->y());
}

}  // namespace
}  // namespace qal
