// SPDX-License-Identifier: GPL-3.0-or-later
// The Display Copy page: controls, area rules and presets through the spin edits, the frame
// colour, the clipboard, File > Save, and scans run from the page over a scripted device.

#include "app/main_window.h"
#include "firmware/download_page.h"
#include "memory/memory_page.h"
#include "receiver/receiver_page.h"
#include "recorder/recorder_page.h"
#include "display/display_page.h"
#include "display/pixel_codec.h"
#include "display/scan_core.h"
#include "display/scan_device.h"
#include "link/device_link.h"
#include "support/scripted_socket.h"
#include "support/shown_text.h"
#include "support/wait_until.h"
#include "support/window_rig.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <functional>

namespace qal {
namespace {

using namespace qal::sim;  // the simulated device's test screen

using test::bytes;
using test::screen;

// The short time-out of these tests.
constexpr int kTimeout_ms = 200;

// The window on its Display Copy page over a scripted device; every rig starts as a first run
// (no area kept from the last one).
struct PageRig : test::WindowRig {
    PageRig() : WindowRig({.timeout_ms = kTimeout_ms, .clearSettings = true, .page = TFMain::kPageDisplay}) {}
    // Scan: the click starts the scan, which runs on the event loop to its end.
    void scan() {
        click([this] { window->TS_Dispcpy->B_DispcpyClick(); });
    }
    // Live, from the button to its end.
    void live() {
        window->TS_Dispcpy->B_Live->click();
        ASSERT_TRUE(test::waitUntil(10000, [this] { return !window->TS_Dispcpy->liveRunning(); }));
    }
    ScanProgressView& progressView() const {
        return window->TS_Dispcpy->findChild<DisplayScanState*>(QString(), Qt::FindDirectChildrenOnly)->view;
    }
    ScanArea area() const {
        return {window->TS_Dispcpy->SE_X->value(), window->TS_Dispcpy->SE_Y->value(), window->TS_Dispcpy->SE_B->value(),
                window->TS_Dispcpy->SE_H->value()};
    }
    QByteArray column(int index) const { return test::scanColumn(area(), index); }
    void setArea(int x, int y, int w, int h) {
        window->TS_Dispcpy->SE_B->setValue(1);
        window->TS_Dispcpy->SE_H->setValue(1);
        window->TS_Dispcpy->SE_X->setValue(x);
        window->TS_Dispcpy->SE_Y->setValue(y);
        window->TS_Dispcpy->SE_B->setValue(w);
        window->TS_Dispcpy->SE_H->setValue(h);
    }
};

TEST(DisplayPage, ControlsPlacesAndCaptions) {
    PageRig rig;
    TFMain& w = *rig.window;
    struct Case {
        QWidget* widget;
        const char* name;
        QWidget* parent;
        QRect geometry;  // width/height 0: not checked
        QString caption;
    };
    const Case cases[] = {
        {w.TS_Dispcpy->I_Scan, "I_Scan", w.TS_Dispcpy, {8, 8, 810, 490}, {}},
        {w.TS_Dispcpy->L_Spaltet, "L_Spaltet", w.TS_Dispcpy, {856, 332, 0, 0}, QStringLiteral("Column:")},
        {w.TS_Dispcpy->L_Spalte, "L_Spalte", w.TS_Dispcpy, {915, 332, 0, 0}, QStringLiteral("0")},
        {w.TS_Dispcpy->B_Dispcpy, "B_Dispcpy", w.TS_Dispcpy, {856, 392, 89, 25}, QStringLiteral("Scan")},
        {w.TS_Dispcpy->B_Abort, "B_Abort", w.TS_Dispcpy, {856, 424, 89, 25}, QStringLiteral("Cancel")},
        {w.TS_Dispcpy->B_Clip, "B_Clip", w.TS_Dispcpy, {856, 464, 89, 25}, QStringLiteral("To Clipboard")},
        {w.TS_Dispcpy->PB_Scan, "PB_Scan", w.TS_Dispcpy, {824, 360, 150, 17}, {}},
        {w.TS_Dispcpy->GroupBox1, "GroupBox1", w.TS_Dispcpy, {832, 8, 129, 305}, QStringLiteral("Area")},
        {w.TS_Dispcpy->Label5, "Label5", w.TS_Dispcpy->GroupBox1, {16, 28, 0, 0}, QStringLiteral("X:")},
        {w.TS_Dispcpy->Label6, "Label6", w.TS_Dispcpy->GroupBox1, {16, 60, 0, 0}, QStringLiteral("Y:")},
        {w.TS_Dispcpy->Label7, "Label7", w.TS_Dispcpy->GroupBox1, {16, 92, 0, 0}, QStringLiteral("W:")},
        {w.TS_Dispcpy->Label8, "Label8", w.TS_Dispcpy->GroupBox1, {16, 124, 0, 0}, QStringLiteral("H:")},
        {w.TS_Dispcpy->SE_X, "SE_X", w.TS_Dispcpy->GroupBox1, {40, 16, 65, 30}, {}},
        {w.TS_Dispcpy->SE_Y, "SE_Y", w.TS_Dispcpy->GroupBox1, {40, 50, 65, 30}, {}},
        {w.TS_Dispcpy->SE_B, "SE_B", w.TS_Dispcpy->GroupBox1, {40, 84, 65, 30}, {}},
        {w.TS_Dispcpy->SE_H, "SE_H", w.TS_Dispcpy->GroupBox1, {41, 118, 65, 30}, {}},
        {w.TS_Dispcpy->RB_GVGA, "RB_GVGA", w.TS_Dispcpy->GroupBox1, {16, 160, 105, 17}, QStringLiteral("Full VGA")},
        {w.TS_Dispcpy->RB_GWVGA, "RB_GWVGA", w.TS_Dispcpy->GroupBox1, {16, 184, 105, 17}, QStringLiteral("Full WVGA")},
        {w.TS_Dispcpy->RB_DVGA, "RB_DVGA", w.TS_Dispcpy->GroupBox1, {16, 208, 105, 17}, QStringLiteral("Diagram VGA")},
        {w.TS_Dispcpy->RB_DWVGA,
         "RB_DWVGA",
         w.TS_Dispcpy->GroupBox1,
         {16, 232, 105, 17},
         QStringLiteral("Diagram WVGA")},
        {w.TS_Dispcpy->Label9, "Label9", w.TS_Dispcpy->GroupBox1, {24, 264, 0, 0}, QStringLiteral("Frame:")},
        {w.TS_Dispcpy->S_Rahmen, "S_Rahmen", w.TS_Dispcpy->GroupBox1, {80, 256, 25, 25}, {}},
    };
    // The trace adds the control's name to any failure message, since the checks below look the
    // same for every row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An ASSERT, because the lines below dereference the widget.
        ASSERT_NE(c.widget, nullptr);
        EXPECT_EQ(c.widget->objectName(), QLatin1String(c.name));
        // Layouts place the controls; each stays in its page or group.
        EXPECT_TRUE(c.parent->isAncestorOf(c.widget));
        // The type of the widget decides where its caption is read: text for labels and buttons,
        // title for group boxes. The radio buttons count as buttons here. A widget that is none of
        // the three has no caption to compare, so its row leaves it empty.
        if (auto* label = qobject_cast<QLabel*>(c.widget)) {
            EXPECT_EQ(label->text(), c.caption);
        }
        if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) {
            EXPECT_EQ(test::shownText(button->text()), c.caption);
        }
        if (auto* group = qobject_cast<QGroupBox*>(c.widget)) {
            EXPECT_EQ(group->title(), c.caption);
        }
    }
    // The full 800 x 480 area plus a border of 5 pixels on each side.
    EXPECT_EQ(w.TS_Dispcpy->I_Scan->size(), QSize(810, 490));
    // X and Y end 10 below the full width and height, so the spin ranges alone still let an area
    // run past the screen, such as X 790 with W 800. The rules tested in AreaRulesAsTheUserTypes
    // correct that.
    const struct {
        QSpinBox* spin;
        int maximum;
        int value;
    } spins[] = {{w.TS_Dispcpy->SE_X, 790, 0},
                 {w.TS_Dispcpy->SE_Y, 470, 0},
                 {w.TS_Dispcpy->SE_B, 800, 800},
                 {w.TS_Dispcpy->SE_H, 480, 480}};
    for (const auto& s : spins) {
        EXPECT_EQ(s.spin->minimum(), 0);
        EXPECT_EQ(s.spin->maximum(), s.maximum);
        EXPECT_EQ(s.spin->value(), s.value);
    }
    // These are the first-run defaults: the rig has cleared the settings, so no stored area or
    // preset can change them.
    EXPECT_TRUE(w.TS_Dispcpy->RB_GWVGA->isChecked());
    EXPECT_FALSE(w.TS_Dispcpy->B_Abort->isHidden());
    EXPECT_FALSE(w.TS_Dispcpy->B_Abort->isEnabled());
    EXPECT_TRUE(w.TS_Dispcpy->B_Clip->isEnabled());
    EXPECT_EQ(w.TS_Dispcpy->PB_Scan->minimum(), 0);
    EXPECT_EQ(w.TS_Dispcpy->PB_Scan->maximum(), 100);
    EXPECT_EQ(w.TS_Dispcpy->picture().size(), QSize(810, 490));
    // The last pixel of the bitmap lies in the border, so it shows the frame colour a new page
    // starts with.
    EXPECT_EQ(w.TS_Dispcpy->picture().pixelColor(809, 489), QColor(Qt::black));
}

TEST(DisplayPage, AreaRulesAsTheUserTypes) {
    struct Case {
        const char* name;
        // Pointers to members, because the page does not exist yet when the table is built; each
        // case applies them to the page of its own rig.
        QRadioButton* DisplayPage::*preset;
        // The order matters. Y 50 alone goes back to 0 because H is still 480, but after H 400 it
        // stays, since 50 + 400 is within 480.
        QList<QPair<QSpinBox * DisplayPage::*, int>> typed;  // values entered in order
        ScanArea expected;
    };
    // Each rule fits the value just entered to the others, within the size of the preset. H 480 at
    // Y 50 becomes 480 - 50 = 430, and X 750 with W 100 becomes 800 - 100 = 700. For X 900 the
    // spin range cuts first, to 790; then 790 + 5 = 795 fits into 800 and stays.
    const QList<Case> cases = {
        {"VGA: W 700 at X 0 goes back to 640", &DisplayPage::RB_GVGA, {{&DisplayPage::SE_B, 700}}, {0, 0, 640, 480}},
        {"VGA: then X 100 goes back to 0",
         &DisplayPage::RB_GVGA,
         {{&DisplayPage::SE_B, 700}, {&DisplayPage::SE_X, 100}},
         {0, 0, 640, 480}},
        {"WVGA: Y 50 with H 480 goes back to 0", &DisplayPage::RB_GWVGA, {{&DisplayPage::SE_Y, 50}}, {0, 0, 800, 480}},
        {"WVGA: H 400 first, then Y 50 keeps both",
         &DisplayPage::RB_GWVGA,
         {{&DisplayPage::SE_H, 400}, {&DisplayPage::SE_Y, 50}},
         {0, 50, 800, 400}},
        {"WVGA: H then grows only to 480 - Y",
         &DisplayPage::RB_GWVGA,
         {{&DisplayPage::SE_H, 400}, {&DisplayPage::SE_Y, 50}, {&DisplayPage::SE_H, 480}},
         {0, 50, 800, 430}},
        {"WVGA: W 100, X 750 goes back to 700",
         &DisplayPage::RB_GWVGA,
         {{&DisplayPage::SE_B, 100}, {&DisplayPage::SE_X, 750}},
         {700, 0, 100, 480}},
        {"spin range: X 900 is 790 first, then the rule",
         &DisplayPage::RB_GWVGA,
         {{&DisplayPage::SE_B, 5}, {&DisplayPage::SE_X, 900}},
         {790, 0, 5, 480}},
        {"W 0 is allowed", &DisplayPage::RB_GWVGA, {{&DisplayPage::SE_B, 0}}, {0, 0, 0, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so that values typed in one cannot carry over to the next
        // through the controls or the settings.
        PageRig rig;
        (rig.window->TS_Dispcpy->*c.preset)->setChecked(true);
        // Each setValue() applies the rule before it returns, so the next value meets an area that
        // is already corrected, as it would for a user.
        for (const auto& [spin, value] : c.typed) (rig.window->TS_Dispcpy->*spin)->setValue(value);
        EXPECT_EQ(rig.area(), c.expected);
        // The image follows the corrected area plus 5 pixels of border on each side; with W 0 it
        // is still 10 pixels wide.
        EXPECT_EQ(rig.window->TS_Dispcpy->I_Scan->size(), QSize(c.expected.m_width + 10, c.expected.m_height + 10));
    }
}

// Goes from one preset to another, because the old area could get in the way of the new one. From
// Diagram WVGA to Full WVGA, an H of 480 entered while Y is still 93 would be cut to 387 by the
// area rules, so Y has to be back at 0 for the full height to hold.
TEST(DisplayPage, Presets) {
    struct Case {
        const char* name;
        QRadioButton* DisplayPage::*first;
        QRadioButton* DisplayPage::*then;
        ScanArea expected;
    };
    // The diagram presets leave out the top 93 rows and reach the bottom edge: 93 + 387 = 480.
    // Full WVGA is already checked on a new page, so as a first step it changes nothing and the
    // case starts from the default area.
    const Case cases[] = {
        {"Full VGA after Full WVGA", &DisplayPage::RB_GWVGA, &DisplayPage::RB_GVGA, {0, 0, 640, 480}},
        {"Full WVGA after Full VGA", &DisplayPage::RB_GVGA, &DisplayPage::RB_GWVGA, {0, 0, 800, 480}},
        {"Diagram VGA from Full WVGA", &DisplayPage::RB_GWVGA, &DisplayPage::RB_DVGA, {0, 93, 520, 387}},
        {"Diagram WVGA from Full WVGA", &DisplayPage::RB_GWVGA, &DisplayPage::RB_DWVGA, {0, 93, 648, 387}},
        {"Diagram WVGA from Diagram VGA", &DisplayPage::RB_DVGA, &DisplayPage::RB_DWVGA, {0, 93, 648, 387}},
        {"Full WVGA from Diagram WVGA", &DisplayPage::RB_DWVGA, &DisplayPage::RB_GWVGA, {0, 0, 800, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageRig rig;
        (rig.window->TS_Dispcpy->*c.first)->setChecked(true);
        (rig.window->TS_Dispcpy->*c.then)->setChecked(true);
        EXPECT_EQ(rig.area(), c.expected);
        EXPECT_EQ(rig.window->TS_Dispcpy->I_Scan->size(), QSize(c.expected.m_width + 10, c.expected.m_height + 10));
    }
}

TEST(DisplayPage, FrameColourFillsTheVisibleAreaOnly) {
    PageRig rig;
    TFMain& w = *rig.window;
    const QColor blue(0, 0, 255);
    const QColor orange(255, 128, 0);
    // The script holds one answer for one colour dialog. It must be filled again before the next
    // choice, and a dialog that finds it empty counts as cancelled.
    rig.dialogs.colourAnswers = {blue};
    w.TS_Dispcpy->S_RahmenMouseUp();
    EXPECT_EQ(w.TS_Dispcpy->CD_Rahmen, blue);
    EXPECT_EQ(w.TS_Dispcpy->picture().pixelColor(809, 489), blue);

    // Full VGA: the control is 650 x 490; the bitmap's right part keeps its colour.
    w.TS_Dispcpy->RB_GVGA->setChecked(true);
    rig.dialogs.colourAnswers = {orange};
    w.TS_Dispcpy->S_RahmenMouseUp();
    EXPECT_EQ(w.TS_Dispcpy->picture().pixelColor(0, 0), orange);
    // The last visible column of Full VGA is 640 + 10 - 1 = 649. Column 650 is the first one
    // outside it and must still show the blue of the earlier fill.
    EXPECT_EQ(w.TS_Dispcpy->picture().pixelColor(649, 489), orange);
    EXPECT_EQ(w.TS_Dispcpy->picture().pixelColor(650, 0), blue);

    // Cancelling the dialog changes nothing.
    w.TS_Dispcpy->S_RahmenMouseUp();
    EXPECT_EQ(w.TS_Dispcpy->CD_Rahmen, orange);
    // The cancelled dialog is logged as well, which proves that it was opened and that the colour
    // stayed because of the answer.
    EXPECT_EQ(rig.dialogs.log,
              (QStringList{QStringLiteral("colour"), QStringLiteral("colour"), QStringLiteral("colour")}));
    // Looks at what the colour field really paints, near its middle, and not just at the stored
    // colour.
    EXPECT_EQ(w.TS_Dispcpy->S_Rahmen->grab().toImage().pixelColor(12, 12), orange);
}

// Diagram VGA shows no more than 530 x 397 of the bitmap, yet the clipboard must get all 810 x
// 490, with the part outside the visible area included.
TEST(DisplayPage, ClipboardTakesTheWholePicture) {
    PageRig rig;
    rig.dialogs.colourAnswers = {QColor(10, 20, 30)};
    rig.window->TS_Dispcpy->RB_DVGA->setChecked(true);
    rig.window->TS_Dispcpy->S_RahmenMouseUp();
    rig.window->TS_Dispcpy->B_ClipClick();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), QSize(810, 490));
    // The clipboard may hand the image back in another pixel format, and QImage compares as equal
    // only when the formats match, so the copy is brought to RGB32 first.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), rig.window->TS_Dispcpy->picture());
}

TEST(DisplayPage, SaveWritesThe24BitBitmap) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PageRig rig;
    TFMain& w = *rig.window;
    rig.dialogs.colourAnswers = {QColor(200, 100, 50)};
    w.TS_Dispcpy->RB_DWVGA->setChecked(true);
    w.TS_Dispcpy->S_RahmenMouseUp();  // 658 x 397 in the new colour, the rest black
    // The save dialog is left with the settings for another kind of file. The checks on
    // fileSettings below then prove that saving from this page puts in the bitmap filter and
    // extension itself.
    w.host().SD_Datei = {QStringLiteral("*.Mem"), QStringLiteral("Speicherplatz-Datei *.Mem|*.Mem")};

    const QString path = dir.filePath(QStringLiteral("screen.bmp"));
    rig.dialogs.fileAnswers = {path};
    w.MI_SpeichernClick();
    ASSERT_EQ(rig.dialogs.fileSettings.size(), 1);
    EXPECT_EQ(rig.dialogs.fileSettings[0].filter, QStringLiteral("Bilddatei *.BMP|*.BMP"));
    EXPECT_EQ(rig.dialogs.fileSettings[0].defaultExtension, QStringLiteral("*.BMP"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // In a BMP file the 14-byte file header comes first, and the bit count stands 14 bytes into
    // the info header after it, hence offset 28. It is a little-endian 16-bit value, so 24 fits
    // into this first byte.
    EXPECT_EQ(static_cast<std::uint8_t>(file.readAll().at(28)), 24);  // bits per pixel
    file.close();
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    const QImage read = reader.read();
    ASSERT_EQ(read.size(), QSize(810, 490));
    // Saving in 24 bits drops nothing but the unused fourth byte of RGB32, so the picture read
    // back must match pixel for pixel.
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), w.TS_Dispcpy->picture());

    // A name without extension gets ".BMP"; a cancelled dialog writes nothing.
    rig.dialogs.fileAnswers = {dir.filePath(QStringLiteral("plain")), std::nullopt};
    // Takes the first of the two scripted answers; the second save below takes the empty one,
    // which stands for Cancel.
    w.MI_SpeichernClick();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("plain.BMP"))));
    w.MI_SpeichernClick();
    // Two files: screen.bmp from the first save and plain.BMP from the second. The cancelled save
    // added none.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // A folder that is not there: a message, no file.
    const QString missing = dir.filePath(QStringLiteral("gone/screen.bmp"));
    rig.dialogs.fileAnswers = {missing};
    w.MI_SpeichernClick();
    EXPECT_FALSE(QFile::exists(missing));
    ASSERT_FALSE(rig.dialogs.log.isEmpty());
    EXPECT_TRUE(rig.dialogs.log.last().startsWith(QStringLiteral("information: Cannot write ")))
        << rig.dialogs.log.last().toStdString();
}

TEST(DisplayPage, ScanWithoutConnection) {
    PageRig rig;
    TFMain& w = *rig.window;
    rig.dialogs.colourAnswers = {QColor(0, 255, 0)};
    w.TS_Dispcpy->S_RahmenMouseUp();
    // Marks one border pixel in red. The check for green after the scan shows that the frame fill
    // runs even when the scan is then refused for want of a connection.
    w.TS_Dispcpy->picture().setPixelColor(0, 0, Qt::red);
    // Read before the scan so that the check below compares against the idle state, whatever that
    // is.
    const bool abortEnabled = w.TS_Dispcpy->B_Abort->isEnabled();
    rig.scan();
    EXPECT_EQ(w.TS_Dispcpy->picture().pixelColor(0, 0), QColor(0, 255, 0));
    EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("information: No connection available!"));
    EXPECT_TRUE(rig.socket->sends.isEmpty());
    EXPECT_TRUE(w.TS_Dispcpy->B_Dispcpy->isEnabled());
    EXPECT_EQ(w.TS_Dispcpy->B_Abort->isEnabled(), abortEnabled);
    EXPECT_TRUE(w.TS_Dispcpy->I_Scan->isVisibleTo(w.TS_Dispcpy));
}

TEST(DisplayPage, ScanPaintsTheAreaInsideItsFrame) {
    PageRig rig;
    TFMain& w = *rig.window;
    ASSERT_TRUE(rig.connect());
    rig.setArea(100, 200, 6, 5);
    const QColor frame(1, 2, 3);
    rig.dialogs.colourAnswers = {frame};
    w.TS_Dispcpy->S_RahmenMouseUp();
    w.TS_Dispcpy->picture().fill(Qt::white);  // the frame fill at the scan's start must cover it

    // Columns 0-1, then 2-4 after 150 ms, then 5: the page is looked at while it waits.
    rig.socket->answers = {{{0, rig.column(0) + rig.column(1)}},
                           {{150, rig.column(2) + rig.column(3) + rig.column(4)}},
                           {{0, rig.column(5)}}};
    struct During {
        bool imageHidden = false;
        bool scanEnabled = true;
        bool abortEnabled = false;
        QString label;
    } during;
    // Looked at 100 ms after the acknowledgement of columns 0-1 went out: later than the
    // screen's pace, earlier than the next columns.
    rig.socket->onSend = [&](int count) {
        if (count != 2) return;
        QTimer::singleShot(100, [&] {
            during = {w.TS_Dispcpy->I_Scan->isHidden(), w.TS_Dispcpy->B_Dispcpy->isEnabled(),
                      w.TS_Dispcpy->B_Abort->isEnabled(), w.TS_Dispcpy->L_Spalte->text()};
        });
    };
    rig.scan();
    rig.socket->onSend = nullptr;
    EXPECT_FALSE(during.imageHidden);  // the picture stays in sight during the scan
    EXPECT_FALSE(during.scanEnabled);
    EXPECT_TRUE(during.abortEnabled);
    EXPECT_EQ(during.label, QStringLiteral("2"));

    EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("information: All data received!"));
    EXPECT_EQ(rig.socket->sends,
              (QList<QByteArray>{bytes(buildScanRequest({100, 200, 6, 5})), QByteArray(2, '\0'), QByteArray(3, '\0')}));
    EXPECT_EQ(w.TS_Dispcpy->L_Spalte->text(), QStringLiteral("6"));
    EXPECT_EQ(w.TS_Dispcpy->PB_Scan->value(), 100);
    EXPECT_FALSE(w.TS_Dispcpy->I_Scan->isHidden());
    EXPECT_TRUE(w.TS_Dispcpy->B_Dispcpy->isEnabled());
    EXPECT_FALSE(w.TS_Dispcpy->B_Abort->isEnabled());
    EXPECT_FALSE(rig.link->exchangeRunning());

    const QImage& picture = w.TS_Dispcpy->picture();
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int c = x - 5;
            const int r = y - 5;
            const bool inArea = c >= 0 && c < 6 && r >= 0 && r < 5;
            const QRgb expected =
                inArea ? devicePixelToRgb32(screen()[static_cast<std::size_t>(200 + r) * kTestScreenWidth + 100 +
                                                     static_cast<std::size_t>(c)])
                       : frame.rgb();
            ASSERT_EQ(picture.pixel(x, y), expected) << x << ',' << y;
        }
    }
    // The whole bitmap has the frame colour: nothing of what it held before stays.
    EXPECT_EQ(picture.pixelColor(16, 0), frame);
    EXPECT_EQ(picture.pixelColor(809, 489), frame);
}

TEST(DisplayPage, CancelFromThePage) {
    PageRig rig;
    TFMain& w = *rig.window;
    ASSERT_TRUE(rig.connect());
    rig.setArea(0, 0, 20, 4);
    rig.socket->answers = {{{0, rig.column(0)}}, {{1000, rig.column(1)}}};
    QTimer::singleShot(80, [&] { w.TS_Dispcpy->B_AbortClick(); });
    rig.scan();
    EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("information: Device doesn't respond!"));
    ASSERT_EQ(rig.socket->sends.size(), 3);
    EXPECT_EQ(rig.socket->sends.last(), QByteArray(1, '\x0a'));
    EXPECT_EQ(w.TS_Dispcpy->L_Spalte->text(), QStringLiteral("1"));
    EXPECT_TRUE(w.TS_Dispcpy->B_Dispcpy->isEnabled());
    EXPECT_FALSE(w.TS_Dispcpy->B_Abort->isEnabled());
}

// Live over a scripted device: two complete frames of a 2 x 3 area, then a third that stops
// after its first column. The clipboard taken meanwhile holds the second frame, not the
// half-drawn third; the silent device ends Live with the scan's own text, and the picture
// shows the last complete frame again.
TEST(DisplayPage, LiveKeepsTheLastCompleteFrame) {
    PageRig rig;
    TFMain& w = *rig.window;
    ASSERT_TRUE(rig.connect());
    rig.setArea(0, 0, 2, 3);
    // A column of three pixels all of one pixel byte; E is 8 for H = 3.
    auto column = [](int index, std::uint8_t pixel) {
        QByteArray payload(8, '\0');
        payload[0] = static_cast<char>(index);
        for (int r = 0; r < 3; ++r) payload[2 + r] = static_cast<char>(pixel);
        return test::frame(payload);
    };
    const std::uint8_t first = 0x03;   // red
    const std::uint8_t second = 0x1C;  // green
    const std::uint8_t third = 0xE0;   // blue
    rig.socket->answers = {{{0, column(0, first)}},
                           {{0, column(1, first)}},
                           {{0, column(0, second)}},
                           {{0, column(1, second)}},
                           {{0, column(0, third)}}};
    struct During {
        bool seen = false;
        bool scanEnabled = true;
        bool abortEnabled = false;
        QString status;
        QImage clipboard;
        QRgb drawn = 0;
    } during;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (during.seen || w.TS_Dispcpy->liveFrames() < 2 || w.TS_Dispcpy->L_Spalte->text() != QLatin1String("1"))
            return;
        during.seen = true;
        during.scanEnabled = w.TS_Dispcpy->B_Dispcpy->isEnabled();
        during.abortEnabled = w.TS_Dispcpy->B_Abort->isEnabled();
        during.status = w.L_StatusJob->text();
        during.drawn = w.TS_Dispcpy->picture().pixel(5, 5);
        w.TS_Dispcpy->B_ClipClick();
        during.clipboard = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    });
    watch.start();
    rig.live();
    watch.stop();

    ASSERT_TRUE(during.seen);
    EXPECT_FALSE(during.scanEnabled);
    EXPECT_TRUE(during.abortEnabled);
    EXPECT_TRUE(during.status.startsWith(QStringLiteral("Live: "))) << during.status.toStdString();
    EXPECT_TRUE(during.status.contains(QStringLiteral(" frames/s, last complete frame ")))
        << during.status.toStdString();
    EXPECT_EQ(during.drawn, devicePixelToRgb32(third));  // the third frame was on its way
    ASSERT_FALSE(during.clipboard.isNull());
    EXPECT_EQ(during.clipboard.pixel(5, 5), devicePixelToRgb32(second));
    EXPECT_EQ(during.clipboard.pixel(6, 7), devicePixelToRgb32(second));

    EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("information: Timeout: Device doesn't respond!"));
    EXPECT_EQ(w.TS_Dispcpy->liveFrames(), 2);
    EXPECT_FALSE(w.TS_Dispcpy->liveRunning());
    EXPECT_FALSE(w.TS_Dispcpy->B_Live->isChecked());
    EXPECT_TRUE(w.TS_Dispcpy->B_Dispcpy->isEnabled());
    EXPECT_FALSE(w.TS_Dispcpy->B_Abort->isEnabled());
    EXPECT_EQ(w.TS_Dispcpy->picture(), w.TS_Dispcpy->lastCompleteFrame());
    EXPECT_EQ(w.TS_Dispcpy->picture().pixel(5, 5), devicePixelToRgb32(second));
    EXPECT_EQ(rig.socket->sends.count(bytes(buildScanRequest({0, 0, 2, 3}))), 3);
}

// Leaving the page ends Live: the scan under way is cancelled, no box is shown, and the
// picture holds the last complete frame.
TEST(DisplayPage, LeavingThePageEndsLive) {
    PageRig rig;
    TFMain& w = *rig.window;
    ASSERT_TRUE(rig.connect());
    rig.setArea(0, 0, 2, 3);
    rig.socket->answers = {{{0, rig.column(0)}}, {{0, rig.column(1)}}, {{0, rig.column(0)}}};
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (w.TS_Dispcpy->liveFrames() == 1 && w.TS_Dispcpy->L_Spalte->text() == QLatin1String("1"))
            w.showVisiblePage(TFMain::kPageDownload);
    });
    watch.start();
    const int boxes = rig.dialogs.log.size();
    rig.live();
    watch.stop();
    EXPECT_FALSE(w.TS_Dispcpy->liveRunning());
    EXPECT_FALSE(w.TS_Dispcpy->B_Live->isChecked());
    EXPECT_EQ(w.TS_Dispcpy->liveFrames(), 1);
    EXPECT_EQ(rig.dialogs.log.size(), boxes);
    EXPECT_EQ(rig.socket->sends.last(), QByteArray(1, '\x0a'));
    EXPECT_EQ(w.TS_Dispcpy->picture(), w.TS_Dispcpy->lastCompleteFrame());
    EXPECT_TRUE(w.TS_Dispcpy->B_Dispcpy->isEnabled());
}

TEST(DisplayPage, LiveWithoutConnection) {
    PageRig rig;
    TFMain& w = *rig.window;
    // The checks follow the click without running the event loop, so Live must refuse, show its
    // message and release the button within the click itself.
    w.TS_Dispcpy->B_Live->click();
    EXPECT_FALSE(w.TS_Dispcpy->B_Live->isChecked());
    EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("information: No connection available!"));
    EXPECT_TRUE(rig.socket->sends.isEmpty());
}

// A modal dialog opened while the page scans and held open twice as long as the time-out:
// the scan goes on behind it and ends complete, byte for byte on the wire.
TEST(DisplayPage, ADialogDuringTheScan) {
    PageRig rig;
    TFMain& w = *rig.window;
    ASSERT_TRUE(rig.connect());
    constexpr int kColumns = 16;
    rig.setArea(10, 20, kColumns, 3);
    // Each column 50 ms after the acknowledgement of the one before.
    rig.socket->answers.push_back({{0, rig.column(0)}});
    for (int c = 1; c < kColumns; ++c) rig.socket->answers.push_back({{50, rig.column(c)}});
    qsizetype sendsAtOpen = -1;
    qsizetype sendsAtClose = -1;
    QTimer::singleShot(60, [&] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Held"), QStringLiteral("A dialog during the scan"));
        QTimer::singleShot(2 * kTimeout_ms, &box, &QDialog::accept);
        sendsAtOpen = rig.socket->sends.size();
        box.exec();
        sendsAtClose = rig.socket->sends.size();
    });
    rig.scan();
    ASSERT_GE(sendsAtOpen, 0);
    EXPECT_GT(sendsAtClose, sendsAtOpen + 3);  // the scan went on while the dialog was open
    EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("information: All data received!"));
    QList<QByteArray> expected{bytes(buildScanRequest({10, 20, kColumns, 3}))};
    for (int c = 1; c < kColumns; ++c) expected << QByteArray(1, '\0');
    EXPECT_EQ(rig.socket->sends, expected);
    EXPECT_EQ(w.TS_Dispcpy->L_Spalte->text(), QString::number(kColumns));
    EXPECT_EQ(w.TS_Dispcpy->PB_Scan->value(), 100);
    for (int c = 0; c < kColumns; ++c)
        EXPECT_EQ(w.TS_Dispcpy->picture().pixel(c + 5, 5),
                  devicePixelToRgb32(
                      screen()[static_cast<std::size_t>(20) * kTestScreenWidth + 10 + static_cast<std::size_t>(c)]))
            << c;
}

// The same during Live: frames keep coming while the dialog is open; Cancel afterwards ends
// Live without a box, and every frame on the wire is a request and its acknowledgement.
TEST(DisplayPage, ADialogDuringLive) {
    PageRig rig;
    TFMain& w = *rig.window;
    ASSERT_TRUE(rig.connect());
    rig.setArea(0, 0, 2, 3);
    const QByteArray request = bytes(buildScanRequest({0, 0, 2, 3}));
    for (int frame = 0; frame < 200; ++frame) {
        rig.socket->answers.push_back({{20, rig.column(0)}});
        rig.socket->answers.push_back({{20, rig.column(1)}});
    }
    int framesAtOpen = -1;
    int framesAtClose = -1;
    QTimer::singleShot(100, [&] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Held"), QStringLiteral("A dialog during Live"));
        QTimer::singleShot(2 * kTimeout_ms, &box, &QDialog::accept);
        framesAtOpen = w.TS_Dispcpy->liveFrames();
        box.exec();
        framesAtClose = w.TS_Dispcpy->liveFrames();
        w.TS_Dispcpy->B_Abort->click();
    });
    const int boxes = rig.dialogs.log.size();
    rig.live();
    ASSERT_GE(framesAtOpen, 0);
    EXPECT_GE(framesAtClose, framesAtOpen + 3);
    EXPECT_GE(w.TS_Dispcpy->liveFrames(), framesAtClose);
    EXPECT_EQ(rig.dialogs.log.size(), boxes);
    EXPECT_FALSE(w.TS_Dispcpy->B_Live->isChecked());
    EXPECT_TRUE(w.TS_Dispcpy->B_Dispcpy->isEnabled());
    EXPECT_FALSE(w.TS_Dispcpy->B_Abort->isEnabled());
    EXPECT_EQ(w.TS_Dispcpy->picture(), w.TS_Dispcpy->lastCompleteFrame());
    // A request and 1 zero byte per frame; the frame under way cut short by the cancel byte
    // (none when Cancel came between two frames).
    QList<QByteArray> sends = rig.socket->sends;
    EXPECT_LE(sends.count(QByteArray(1, '\x0a')), 1);
    if (!sends.isEmpty() && sends.last() == QByteArray(1, '\x0a')) sends.removeLast();
    for (int i = 0; i < sends.size(); ++i)
        EXPECT_EQ(sends[i], i % 2 == 0 ? request : QByteArray(1, '\0')) << "send " << i;
    EXPECT_GE(sends.size(), 2 * w.TS_Dispcpy->liveFrames());
    EXPECT_LE(sends.size(), 2 * w.TS_Dispcpy->liveFrames() + 2);
}

// A cancel at an await point leaves the link ready: Scan again runs to its end.
TEST(DisplayPage, CancelThenScanAgain) {
    PageRig rig;
    TFMain& w = *rig.window;
    ASSERT_TRUE(rig.connect());
    rig.setArea(0, 0, 3, 4);
    // The first scan: column 0, then the device waits (the acknowledgement and the cancel
    // have no answer). The second: all three columns.
    rig.socket->answers = {{{0, rig.column(0)}}, {}, {}, {{0, rig.column(0) + rig.column(1)}}, {{0, rig.column(2)}}};
    QTimer::singleShot(60, [&] { w.TS_Dispcpy->B_Abort->click(); });
    rig.scan();
    EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("information: Device doesn't respond!"));
    EXPECT_TRUE(w.TS_Dispcpy->B_Dispcpy->isEnabled());
    rig.scan();
    EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("information: All data received!"));
    const QByteArray request = bytes(buildScanRequest({0, 0, 3, 4}));
    EXPECT_EQ(rig.socket->sends,
              (QList<QByteArray>{request, QByteArray(1, '\0'), QByteArray(1, '\x0a'), request, QByteArray(2, '\0')}));
    EXPECT_EQ(w.TS_Dispcpy->L_Spalte->text(), QStringLiteral("3"));
    EXPECT_EQ(rig.dialogs.log.count(QStringLiteral("information: Device doesn't respond!")), 1);
}

// The page follows a fast device at the screen's pace: the widgets change at most about 30
// times a second whatever the column rate, the last values are shown at the end, and the
// column label keeps its size.
TEST(DisplayPage, ProgressAtTheScreensPace) {
    PageRig rig;
    TFMain& w = *rig.window;
    ASSERT_TRUE(rig.connect());
    constexpr int kColumns = 300;
    rig.setArea(0, 0, kColumns, 3);
    // One column per acknowledgement, every 2 ms: some 500 columns a second.
    rig.socket->answers.push_back({{0, rig.column(0)}});
    for (int c = 1; c < kColumns; ++c) rig.socket->answers.push_back({{2, rig.column(c)}});
    const QSize labelSize = w.TS_Dispcpy->L_Spalte->size();
    EXPECT_EQ(w.TS_Dispcpy->L_Spalte->minimumSize(), w.TS_Dispcpy->L_Spalte->maximumSize());
    const int repaintsBefore = rig.progressView().repaints();
    QElapsedTimer clock;
    clock.start();
    rig.scan();
    const qint64 took_ms = clock.elapsed();
    EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("information: All data received!"));
    const int repaints = rig.progressView().repaints() - repaintsBefore;
    EXPECT_GE(repaints, 1);
    EXPECT_LE(repaints, took_ms * 10 / (TFMain::kScreenPace_ms * 9) + 2)
        << took_ms << " ms";  // timers may fire a little early
    EXPECT_LT(repaints, kColumns / 4);
    EXPECT_EQ(w.TS_Dispcpy->L_Spalte->text(), QString::number(kColumns));
    EXPECT_EQ(w.TS_Dispcpy->PB_Scan->value(), 100);
    EXPECT_EQ(w.TS_Dispcpy->L_Spalte->size(), labelSize);
}

// Live over a fast device: frames of one column follow each other far faster than the
// screen; the status bar and the page's widgets follow at the screen's pace, each showing a
// change, and the end says how many frames came.
TEST(DisplayPage, LiveAtTheScreensPace) {
    PageRig rig;
    TFMain& w = *rig.window;
    rig.connect();
    rig.setArea(0, 0, 1, 3);
    constexpr int kFrames = 300;
    for (int f = 0; f < kFrames; ++f) rig.socket->answers.push_back({{0, rig.column(0)}});
    QStringList texts;
    QObject::connect(&w.host(), &PageHost::jobTextChanged, [&](const QString& text) { texts << text; });
    const int repaintsBefore = rig.progressView().repaints();
    QElapsedTimer clock;
    clock.start();
    rig.live();  // ends when the device falls silent after the last frame
    const qint64 took_ms = clock.elapsed();
    EXPECT_EQ(w.TS_Dispcpy->liveFrames(), kFrames);
    EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("information: Timeout: Device doesn't respond!"));
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.last(), QStringLiteral("Live ended after %1 frames").arg(kFrames));
    int repeated = 0;
    for (qsizetype i = 1; i < texts.size(); ++i) repeated += texts.at(i) == texts.at(i - 1);
    EXPECT_EQ(repeated, 0) << texts.join(QLatin1Char('\n')).toStdString();
    // The first text, the paced ones, the one at the end.
    const qint64 frames = took_ms * 10 / (TFMain::kScreenPace_ms * 9) + 2;  // timers may fire a little early
    EXPECT_LE(texts.size(), frames + 2) << took_ms << " ms";
    EXPECT_LE(rig.progressView().repaints() - repaintsBefore, frames) << took_ms << " ms";
}

}  // namespace
}  // namespace qal
