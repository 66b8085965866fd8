// SPDX-License-Identifier: GPL-3.0-or-later
// The memory slot page of the main window without a device: its controls, the grid's
// edits, the memory files and the jobs that must not talk to the device.

#include "app/main_window.h"
#include "display/display_page.h"
#include "firmware/download_page.h"
#include "receiver/receiver_page.h"
#include "recorder/recorder_page.h"
#include "link/device_link.h"
#include "memory/memory_page.h"
#include "memory/slot_grid.h"
#include "memory/slot_operations.h"
#include "memory/slot_device.h"
// g++ 12 sees the scripted answers' std::optional<QString> as maybe uninitialised (a false
// positive of its inliner); the header is shared, so the warning is silenced here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "support/scripted_dialogs.h"
#pragma GCC diagnostic pop
#include "support/scripted_socket.h"
#include "support/wait_until.h"
#include "support/window_rig.h"
#include "support/shown_text.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <set>

namespace qal {
namespace {

using test::ScriptedDialogs;

constexpr int kTimeout_ms = 100;  // the tests' time-out: a silent slot costs this much

// The window over a scripted device that answers slot jobs.
struct PageRig : test::WindowRig {
    explicit PageRig(bool connected = false) : WindowRig(test::WindowOptions{.timeout_ms = kTimeout_ms}) {
        socket->responder = [this](int number, const QByteArray& command) { return device(number, command); };
        if (connected) connect();
    }
    TFMain& w() { return *window; }
    MemoryPageView& view() { return *memoryPageView(window->TS_Speicher); }
    // Starts a job (a click, or a handler) and waits on the event loop until it has ended and
    // the page has shown how.
    void run(const std::function<void()>& start) {
        QSignalSpy ended(&view(), &MemoryPageView::jobEnded);
        start();
        if (view().busy()) {
            EXPECT_TRUE(ended.wait(10000));
        }
    }
    void run(QPushButton* button) {
        run([button] { button->click(); });
    }
    QString cell(int column, int row) { return window->TS_Speicher->SG_SpeicherCells->cell(column, row); }
    void select(int column, int row) {
        window->TS_Speicher->SG_Speicher->setCurrentIndex(window->TS_Speicher->SG_SpeicherCells->index(row, column));
    }
    QString source() {
        return window->TS_Speicher->LB_Speicher->count() == 1 ? window->TS_Speicher->LB_Speicher->item(0)->text()
                                                              : QStringLiteral("<not one item>");
    }

    test::SlotDevice device;
};

// A 16128-byte image whose bytes differ from slot to slot.
QByteArray patternImage(qsizetype size = qsizetype(kMemoryImageSize)) {
    QByteArray image(size, '\0');
    for (qsizetype i = 0; i < size; ++i) image[i] = char((i * 31 + i / 256) & 0xFF);
    return image;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Expected texts of row `n` for a record of `image`, rendered with the pure core.
QStringList renderedRow(const QByteArray& image, int n, NumberSeparators separators) {
    const auto record = memoryFileRecord(imageBytes(image), n);
    QStringList texts;
    if (!record) return QStringList(11, QString());
    for (const auto& cell : ShowMemorySlot(*record, separators))
        texts << (cell ? QString::fromStdString(*cell) : QStringLiteral("<kept>"));
    return texts;
}

QStringList gridRow(PageRig& rig, int n) {
    QStringList texts;
    for (int column = 1; column <= 11; ++column) texts << rig.cell(column, n);
    return texts;
}

class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

TEST(MemoryPage, ControlsAndGrid) {
    PageRig rig;
    TFMain& w = rig.w();
    const int tab = w.PC_main->indexOf(w.TS_Speicher);
    EXPECT_EQ(w.PC_main->tabText(tab), QStringLiteral("Speicherplätze"));
    EXPECT_FALSE(w.PC_main->isTabVisible(tab));

    struct Place {
        const char* name;
        QPoint at;
        QSize size;  // empty: not checked (a label sized to its caption)
        QString caption;
    };
    const Place places[] = {
        {"SG_Speicher", {8, 8}, {801, 489}, {}},
        {"Label11", {824, 48}, {}, QStringLiteral("Datei:")},
        {"LB_Speicher", {824, 72}, {137, 18}, {}},
        {"Label10", {832, 296}, {}, QStringLiteral("Speicherplätze:")},
        {"B_Laden", {832, 320}, {129, 25}, QStringLiteral("Laden vom QAL71")},
        {"Label12", {840, 360}, {}, QStringLiteral("Bytes:")},
        {"L_SBytes", {880, 360}, {}, QStringLiteral("0")},
        {"B_Speichern", {832, 384}, {129, 25}, QStringLiteral("Speichern im QAL71")},
        {"B_Loeschen", {832, 456}, {129, 25}, QStringLiteral("Alles Löschen")},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.name);
        auto* widget = w.TS_Speicher->findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(widget, nullptr);
        // Layouts place the controls; the places above are where they stood at the
        // smallest font, kept for reading.
        if (auto* b = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(test::shownText(b->text()), p.caption);
        }
        if (auto* l = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(l->text(), p.caption);
        }
    }
    EXPECT_EQ(rig.source(), QStringLiteral("keine"));
    EXPECT_TRUE(w.TS_Speicher->B_Laden->isEnabled());
    EXPECT_FALSE(w.TS_Speicher->B_Speichern->isEnabled());
    EXPECT_TRUE(w.TS_Speicher->B_Loeschen->isEnabled());

    SlotGrid& grid = *w.TS_Speicher->SG_Speicher;
    EXPECT_EQ(grid.model()->columnCount(), 12);
    EXPECT_EQ(grid.model()->rowCount(), 64);
    const int widths[] = {40, 152, 75, 60, 58, 72, 55, 48, 72, 49, 47, 41};
    // The widths at the smallest font, wider where the platform's font needs more.
    for (int column = 0; column < 12; ++column) EXPECT_GE(grid.columnWidth(column), widths[column]) << column;
    EXPECT_GE(grid.columnWidth(2), grid.fontMetrics().horizontalAdvance(QStringLiteral("00.000.000,0")));
    EXPECT_GE(grid.rowHeight(1), 20);
    EXPECT_GE(grid.rowHeight(1), grid.fontMetrics().height());
    EXPECT_TRUE(grid.showGrid());
    EXPECT_EQ(grid.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(grid.editingAllowed());
    // The fixed row and column carry no text and cannot be selected; every cell starts empty.
    for (int row = 0; row < 64; ++row)
        for (int column = 0; column < 12; ++column) {
            ASSERT_TRUE(rig.cell(column, row).isEmpty());
            const bool fixed = row == 0 || column == 0;
            ASSERT_EQ(bool(grid.model()->flags(grid.model()->index(row, column)) & Qt::ItemIsSelectable), !fixed);
        }
    EXPECT_EQ(w.TS_Speicher->LastSelectedColumn, 0);
    EXPECT_EQ(w.TS_Speicher->LastSelectedRow, 0);
}

// The fixed row and column stay empty on screen; assistive technology hears the column's name
// and the slot's number with every cell.
TEST(MemoryPage, CellsTellAssistiveTechnologyTheirSlotAndColumn) {
    PageRig rig;
    SlotGridModel& cells = *rig.w().TS_Speicher->SG_SpeicherCells;
    cells.setCell(1, 5, QStringLiteral("DCF77"));
    struct Case {
        int column, row;
        const char* name;
    };
    const Case cases[] = {
        {1, 5, "Slot 5, Name: DCF77"},
        {2, 5, "Slot 5, Frequency: empty"},
        {11, 63, "Slot 63, Digit: empty"},
        {0, 7, "Slot 7"},
        {3, 0, "Mode"},
        {0, 0, "Slot"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cells.data(cells.index(c.row, c.column), Qt::AccessibleTextRole).toString(), QLatin1String(c.name));
        if (c.row == 0 || c.column == 0) {
            EXPECT_TRUE(cells.cell(c.column, c.row).isEmpty());
        }
    }
}

TEST(MemoryPage, NumberSeparatorsOfTheUsersLocale) {
    struct Case {
        QLocale locale;
        char32_t decimal;
        char32_t thousands;
    };
    QLocale noGrouping = QLocale::c();  // the C locale omits the group separator
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), U',', U'.'},
        {QLocale(QLocale::English, QLocale::UnitedStates), U'.', U','},
        {noGrouping, U'.', 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const NumberSeparators separators = numberSeparators(c.locale);
        EXPECT_EQ(separators.m_decimal, c.decimal);
        EXPECT_EQ(separators.m_thousands, c.thousands);
    }

    // The grid renders with the locale in force.
    PageRig rig;
    QByteArray record(256, '\0');
    const std::uint32_t frequency = 140700000;
    for (int i = 0; i < 4; ++i) record[156 + i] = char((frequency >> (8 * i)) & 0xFF);
    {
        LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
        rig.w().TS_Speicher->ShowMemorySlot(record, 3);
        EXPECT_EQ(rig.cell(2, 3), QStringLiteral("14.070.000,0"));
    }
    {
        LocaleGuard english(QLocale(QLocale::English, QLocale::UnitedStates));
        rig.w().TS_Speicher->ShowMemorySlot(record, 3);
        EXPECT_EQ(rig.cell(2, 3), QStringLiteral("14,070,000.0"));
    }
}

class GridEdit : public ::testing::Test {
protected:
    void SetUp() override {
        m_image = patternImage();
        rig.w().work().WorkStream = m_image;
        for (int n = 1; n <= 63; ++n) rig.w().TS_Speicher->ShowMemorySlot(m_image.mid((n - 1) * 256, 256), n);
    }
    void type(int column, int row, const QString& text) {
        rig.select(column, row);
        ASSERT_TRUE(rig.w().TS_Speicher->SG_Speicher->editingAllowed());
        ASSERT_TRUE(rig.w().TS_Speicher->SG_SpeicherCells->setData(
            rig.w().TS_Speicher->SG_SpeicherCells->index(row, column), text));
    }

    PageRig rig;
    QByteArray m_image;
};

TEST_F(GridEdit, NameOfRowFiveGoesOverItsNameBytes) {
    type(1, 5, QStringLiteral("Abc"));
    EXPECT_EQ(rig.w().work().WorkStream, m_image);  // nothing is written while the cell is selected
    rig.select(3, 7);
    QByteArray expected = m_image;
    expected.replace(1042, 17, QByteArray("Abc") + QByteArray(14, ' '));
    EXPECT_EQ(rig.w().work().WorkStream, expected);
    EXPECT_EQ(rig.cell(1, 5), QStringLiteral("Abc") + QString(14, QLatin1Char(' ')));

    // A name longer than 17 characters is cut; leaving an unchanged name cell rewrites it padded.
    type(1, 6, QStringLiteral("Zwanzig Zeichen lang"));
    rig.select(2, 6);
    EXPECT_EQ(rig.w().work().WorkStream.mid(5 * 256 + 18, 17), QByteArray("Zwanzig Zeichen l"));
    EXPECT_EQ(rig.cell(1, 6), QStringLiteral("Zwanzig Zeichen l"));
}

TEST_F(GridEdit, DigitTwelveWritesC1AndTheCellKeepsItsText) {
    type(11, 5, QStringLiteral("12"));
    rig.select(1, 1);
    QByteArray expected = m_image;
    expected[1025] = char(0xC1);
    EXPECT_EQ(rig.w().work().WorkStream, expected);
    EXPECT_EQ(rig.cell(11, 5), QStringLiteral("12"));
    rig.w().TS_Speicher->ShowMemorySlot(rig.w().work().WorkStream.mid(1024, 256), 5);
    EXPECT_EQ(rig.cell(11, 5), QStringLiteral("1"));
}

TEST_F(GridEdit, OnlyNameAndDigitAreEditable) {
    for (int column = 2; column <= 10; ++column) {
        rig.select(column, 5);
        EXPECT_FALSE(rig.w().TS_Speicher->SG_Speicher->editingAllowed()) << column;
        EXPECT_FALSE(rig.w().TS_Speicher->SG_SpeicherCells->setData(
            rig.w().TS_Speicher->SG_SpeicherCells->index(5, column), QStringLiteral("9")));
    }
    for (int column : {1, 11}) {
        rig.select(column, 5);
        EXPECT_TRUE(rig.w().TS_Speicher->SG_Speicher->editingAllowed()) << column;
    }
    EXPECT_EQ(rig.w().TS_Speicher->LastSelectedColumn, 11);
    EXPECT_EQ(rig.w().TS_Speicher->LastSelectedRow, 5);
}

TEST_F(GridEdit, EmptyCellsAndForeignCharactersWriteNothing) {
    type(1, 4, QString());
    rig.select(11, 4);
    rig.w().TS_Speicher->SG_SpeicherCells->setData(rig.w().TS_Speicher->SG_SpeicherCells->index(4, 11), QString());
    rig.select(2, 4);
    EXPECT_EQ(rig.w().work().WorkStream, m_image);
    EXPECT_TRUE(rig.dialogs.log.isEmpty());

    // A name the slot cannot hold: the record keeps its bytes and the cell shows them again.
    const QString before = rig.cell(1, 9);
    type(1, 9, QStringLiteral("\u65e5\u672c"));
    rig.select(2, 9);
    EXPECT_EQ(rig.w().work().WorkStream, m_image);
    EXPECT_EQ(rig.cell(1, 9), before);
    ASSERT_EQ(rig.dialogs.log.size(), 1);
    EXPECT_TRUE(rig.dialogs.log.first().startsWith(QStringLiteral("information: The name was not stored")));
}

TEST_F(GridEdit, LeavingTheGridCommitsTheEditedCell) {
    TFMain& w = rig.w();
    w.PC_main->setTabVisible(w.PC_main->indexOf(w.TS_Speicher), true);
    w.PC_main->setCurrentWidget(w.TS_Speicher);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    w.TS_Speicher->SG_Speicher->setFocus();
    rig.select(1, 5);
    const QModelIndex name = w.TS_Speicher->SG_SpeicherCells->index(5, 1);
    w.TS_Speicher->SG_Speicher->edit(name);
    auto* editor = qobject_cast<QLineEdit*>(w.TS_Speicher->SG_Speicher->indexWidget(name));
    if (!editor) editor = w.TS_Speicher->SG_Speicher->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->setText(QStringLiteral("Neu"));
    EXPECT_EQ(w.work().WorkStream, m_image);  // focus inside the grid's editor is still the grid

    w.TS_Speicher->B_Loeschen->setFocus();  // the keyboard focus goes to a button
    QByteArray expected = m_image;
    expected.replace(1042, 17, QByteArray("Neu") + QByteArray(14, ' '));
    EXPECT_EQ(w.work().WorkStream, expected);
    EXPECT_EQ(rig.cell(1, 5), QStringLiteral("Neu") + QString(14, QLatin1Char(' ')));
}

// ---- memory files -------------------------------------------------------------------------

class MemoryFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        rig.w().showVisiblePage(TFMain::kPageRecorder);
        ASSERT_EQ(rig.w().visiblePageIndex(), 2);
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    void open(const QString& file) {
        rig.dialogs.fileAnswers.push_back(file);
        rig.w().MI_OeffnenClick();
    }
    void save(const QString& file) {
        rig.dialogs.fileAnswers.push_back(file);
        rig.w().MI_SpeichernClick();
    }

    QTemporaryDir m_dir;
    PageRig rig;
    LocaleGuard m_locale{QLocale(QLocale::German, QLocale::Germany)};
};

TEST_F(MemoryFiles, FullFileShowsEveryRecordAndSavesIdentically) {
    const QByteArray image = patternImage();
    ASSERT_TRUE(writeFile(path("Slots.Mem"), image));
    open(path("Slots.Mem"));
    TFMain& w = rig.w();
    EXPECT_EQ(rig.dialogs.fileSettings.last().defaultExtension, QStringLiteral("*.Mem"));
    EXPECT_EQ(rig.dialogs.fileSettings.last().filter, QStringLiteral("Memory file *.Mem|*.Mem"));
    EXPECT_EQ(w.host().OD_App.filter, QStringLiteral("Memory file *.Mem|*.Mem"));  // kept afterwards
    EXPECT_EQ(w.work().WorkStream, image);
    EXPECT_EQ(rig.source(), QStringLiteral("Slots.Mem"));
    EXPECT_TRUE(w.TS_Speicher->B_Speichern->isEnabled());
    for (int n = 1; n <= 63; ++n) {
        QStringList expected = renderedRow(image, n, NumberSeparators{U',', U'.'});
        QStringList shown = gridRow(rig, n);
        for (int i = 0; i < 11; ++i)
            if (expected[i] == QStringLiteral("<kept>")) expected[i] = shown[i] = QString();
        ASSERT_EQ(shown, expected) << n;
    }

    save(path("Copy.Mem"));
    EXPECT_EQ(rig.dialogs.fileSettings.last().defaultExtension, QStringLiteral("*.Mem"));
    EXPECT_EQ(rig.dialogs.fileSettings.last().filter, QStringLiteral("Speicherplatz-Datei *.Mem|*.Mem"));
    EXPECT_EQ(readFile(path("Copy.Mem")), image);
    EXPECT_EQ(rig.source(), QStringLiteral("Copy.Mem"));
    EXPECT_TRUE(rig.dialogs.log.filter(QStringLiteral("information")).isEmpty());
}

TEST_F(MemoryFiles, ShortFileShowsTheRecordsItCoversAndEmptiesTheRest) {
    ASSERT_TRUE(writeFile(path("Full.Mem"), patternImage()));
    open(path("Full.Mem"));
    QByteArray part(600, '\0');  // slots 1 and 2 whole, 88 bytes of slot 3
    part.replace(18, 5, "Erste");
    part.replace(256 + 18, 6, "Zweite");
    part.replace(512 + 18, 6, "Dritte");
    ASSERT_TRUE(writeFile(path("Short.Mem"), part));
    open(path("Short.Mem"));

    EXPECT_EQ(rig.w().work().WorkStream, part);
    EXPECT_EQ(rig.cell(1, 1), QStringLiteral("Erste"));
    EXPECT_EQ(rig.cell(1, 2), QStringLiteral("Zweite"));
    EXPECT_EQ(rig.cell(1, 3), QStringLiteral("Dritte"));
    EXPECT_EQ(rig.cell(2, 3), QStringLiteral("00.000.000,0"));  // the bytes it lacks count as 0
    for (int n = 4; n <= 63; ++n) ASSERT_EQ(gridRow(rig, n), QStringList(11, QString())) << n;

    // Saved again, the file is what was loaded, not a padded image.
    save(path("Again.Mem"));
    EXPECT_EQ(readFile(path("Again.Mem")), part);
}

TEST_F(MemoryFiles, SaveOnTheRecorderPageSavesTheRecordingsBytes) {
    // What a recording copy leaves in the stream: not a memory image.
    QByteArray recording = QByteArray("RIFF") + QByteArray(5000, '\x5A') + QByteArray(3, '\x00');
    rig.w().work().WorkStream = recording;
    save(path("Recording.Mem"));
    EXPECT_EQ(readFile(path("Recording.Mem")), recording);

    // A copy keeps its recording in a temporary file and empties the stream: that is saved.
    auto copied = std::make_shared<QTemporaryFile>();
    ASSERT_TRUE(copied->open());
    const QByteArray longer = QByteArray("RIFF") + QByteArray(3 << 20, '\x33') + QByteArray("end");
    copied->write(longer);
    copied->flush();
    rig.w().work().WorkStream.clear();
    rig.w().work().WorkRecording = copied;
    save(path("Copied.Mem"));
    EXPECT_EQ(readFile(path("Copied.Mem")), longer);
    // A memory file opened afterwards takes the stream's place again.
    open(path("Recording.Mem"));
    EXPECT_EQ(rig.w().work().WorkRecording, nullptr);
    save(path("Again.Mem"));
    EXPECT_EQ(readFile(path("Again.Mem")), recording);
}

TEST_F(MemoryFiles, CancelledAndFailingFilesChangeNothing) {
    const QByteArray image = patternImage();
    rig.w().work().WorkStream = image;

    rig.w().MI_OeffnenClick();    // cancelled
    rig.w().MI_SpeichernClick();  // cancelled
    EXPECT_EQ(rig.source(), QStringLiteral("keine"));

    open(path("Missing.Mem"));
    EXPECT_TRUE(rig.dialogs.log.last().startsWith(QStringLiteral("information: Cannot open file")));
    EXPECT_EQ(rig.w().work().WorkStream, image);
    EXPECT_EQ(rig.source(), QStringLiteral("keine"));
    EXPECT_FALSE(rig.w().TS_Speicher->B_Speichern->isEnabled());

    // A save that cannot be written leaves the file that is there.
    ASSERT_TRUE(writeFile(path("Old.Mem"), "old"));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Folder.Mem")));
    save(path("Folder.Mem"));
    EXPECT_TRUE(rig.dialogs.log.last().startsWith(QStringLiteral("information: Cannot create file")));
    EXPECT_EQ(rig.source(), QStringLiteral("keine"));
    save(path("NoSuchFolder/Old.Mem"));
    EXPECT_TRUE(rig.dialogs.log.last().startsWith(QStringLiteral("information: Cannot create file")));
    EXPECT_EQ(readFile(path("Old.Mem")), QByteArray("old"));
}

// ---- jobs that must not reach the device ------------------------------------------------

TEST(MemoryPage, ClearAnsweredNoSendsNothing) {
    PageRig rig(true);
    ASSERT_TRUE(rig.link->CB_WLAN());
    rig.w().TS_Speicher->B_Loeschen->click();
    EXPECT_EQ(rig.dialogs.log, QStringList{QStringLiteral("question: Wirklich alle Speicherplätze im QAL71 löschen?")});
    EXPECT_FALSE(rig.view().busy());
    EXPECT_TRUE(rig.socket->sends.isEmpty());
    EXPECT_EQ(rig.w().TS_Speicher->L_SBytes->text(), QStringLiteral("0"));
}

TEST(MemoryPage, WithoutConnectionTheJobsDoNothing) {
    PageRig rig;
    ASSERT_FALSE(rig.link->CB_WLAN());
    rig.w().work().WorkStream = QByteArray("held");
    rig.w().TS_Speicher->L_SBytes->setText(QStringLiteral("512"));
    rig.w().TS_Speicher->B_LadenClick();
    rig.w().TS_Speicher->B_SpeichernClick();
    rig.dialogs.yesNoAnswers.push_back(true);
    rig.w().TS_Speicher->B_LoeschenClick();
    EXPECT_FALSE(rig.view().busy());
    EXPECT_EQ(rig.dialogs.log, QStringList{QStringLiteral("question: Wirklich alle Speicherplätze im QAL71 löschen?")});
    EXPECT_TRUE(rig.socket->sends.isEmpty());
    EXPECT_EQ(rig.w().work().WorkStream, QByteArray("held"));
    EXPECT_EQ(rig.w().TS_Speicher->L_SBytes->text(), QStringLiteral("512"));
    EXPECT_EQ(rig.source(), QStringLiteral("keine"));
}

TEST(MemoryPage, SlotRepliesAreDecodedOffTheRecorderPageOnly) {
    PageRig rig(true);
    QByteArray record(256, '\0');
    record[18] = 'Q';
    // The first read is answered with slot 4's record; every other one with status 0.
    rig.device.readReplies[1] = {test::slotRecordFrame(4, record)};
    // On the Recorder page a code 16 item is not the slot reply's: it ends that slot's exchange
    // and nothing is stored; the status that answers the next read is no answer there either,
    // so the read ends after two slots in a row time out.
    rig.w().showVisiblePage(TFMain::kPageRecorder);
    rig.run(rig.w().TS_Speicher->B_Laden);
    EXPECT_EQ(rig.socket->sends.mid(0, 3), QList<QByteArray>(3, QByteArray(1, '\x10')));
    EXPECT_EQ(rig.w().work().WorkStream, QByteArray(16128, '\0'));
    EXPECT_TRUE(rig.cell(1, 4).isEmpty());
    EXPECT_EQ(rig.w().TS_Speicher->L_SBytes->text(), QStringLiteral("0"));
    EXPECT_EQ(rig.dialogs.log, QStringList{QStringLiteral("information: Timeout: Device doesn't respond!")});
    EXPECT_EQ(rig.dialogs.details, QStringList{QStringLiteral("0 of 63 slots were read.")});
    rig.dialogs.log.clear();

    rig.w().showVisiblePage(TFMain::kPageDownload);
    rig.device.reads = 0;
    rig.run(rig.w().TS_Speicher->B_Laden);
    ASSERT_EQ(rig.w().work().WorkStream.size(), 16128);
    EXPECT_EQ(rig.w().work().WorkStream.mid(3 * 256, 256), record);
    EXPECT_EQ(rig.cell(1, 4), QStringLiteral("Q"));
    // One slot of 63 came: the read says so instead of its success texts.
    EXPECT_EQ(rig.w().TS_Speicher->L_SBytes->text(), QStringLiteral("256"));
    EXPECT_EQ(rig.source(), QStringLiteral("Read from QAL71: 1 of 63 slots"));
    EXPECT_EQ(rig.dialogs.log, QStringList{QStringLiteral("information: No valid reply for slot(s) 1-3, 5-63. "
                                                          "These slots keep what the memory image held before.")});
}

TEST(MemoryPage, SlotRepliesOf264Or256BytesAreTakenOthersRefused) {
    // 264 bytes: the whole record. 256 bytes: the record's first 248 bytes; the slot's last
    // 8 bytes in the image stay. Any other length: "Error on reading!", nothing stored.
    struct Case {
        const char* name;
        int recordBytes;  // bytes after the slot number
        bool stored;
    };
    const QList<Case> cases = {
        {"264 bytes", 256, true},
        {"256 bytes", 248, true},
        {"257 bytes", 249, false},
        {"248 bytes", 240, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageRig rig(true);
        rig.w().work().WorkStream = patternImage();
        const QByteArray before = rig.w().work().WorkStream;
        QByteArray record(c.recordBytes, '\0');
        for (int i = 0; i < c.recordBytes; ++i) record[i] = char(0xA0 + i % 32);
        // The seventh read; a status 0 follows, so a refused reply does not wait out the time-out.
        rig.device.readReplies[7] = {test::slotRecordFrame(7, record), test::frame(test::word(0))};
        rig.run(rig.w().TS_Speicher->B_Laden);
        QByteArray expected = before;
        if (c.stored) {
            expected.replace(6 * 256, c.recordBytes, record);
            EXPECT_EQ(rig.w().TS_Speicher->L_SBytes->text(), QStringLiteral("256"));
            ASSERT_EQ(rig.dialogs.log.size(), 1);
            EXPECT_TRUE(rig.dialogs.log[0].contains(QStringLiteral("slot(s) 1-6, 8-63.")));
        } else {
            ASSERT_EQ(rig.dialogs.log.size(), 2);
            EXPECT_EQ(rig.dialogs.log[0], QStringLiteral("information: Error on reading!"));
            EXPECT_TRUE(rig.dialogs.log[1].contains(QStringLiteral("slot(s) 1-63.")));
        }
        EXPECT_EQ(rig.w().work().WorkStream, expected);
    }
}

// A memory image shorter than a memory file would clear every slot it does not reach: the
// write sends nothing and says how much the image holds. A whole image goes out.
TEST(MemoryPage, WriteSendsOnlyAWholeMemoryImage) {
    struct Case {
        const char* name;
        qsizetype bytes;
        const char* told;  // the box's text, or nullptr for a write that goes out
    };
    const QList<Case> cases = {
        {"empty", 0, "holds 0 bytes, 0 whole slots of 63"},
        {"ten slots and a part", 10 * 256 + 100, "holds 2660 bytes, 10 whole slots of 63"},
        {"one byte short", 16127, "holds 16127 bytes, 62 whole slots of 63"},
        {"whole", 16128, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageRig rig(true);
        rig.w().work().WorkStream = patternImage(c.bytes);
        rig.run([&] { rig.w().TS_Speicher->B_SpeichernClick(); });
        if (c.told) {
            EXPECT_TRUE(rig.socket->sends.isEmpty());
            ASSERT_EQ(rig.dialogs.log.size(), 1);
            EXPECT_TRUE(rig.dialogs.log[0].startsWith(QStringLiteral("information: Nothing was written:")))
                << rig.dialogs.log[0].toStdString();
            EXPECT_TRUE(rig.dialogs.log[0].contains(QLatin1String(c.told))) << rig.dialogs.log[0].toStdString();
            EXPECT_EQ(rig.w().work().WorkStream.size(), c.bytes);
        } else {
            EXPECT_EQ(rig.socket->sends.size(), 63);
            EXPECT_TRUE(rig.dialogs.log.isEmpty()) << rig.dialogs.log.join('\n').toStdString();
        }
    }
}

// The button that started a job has the keyboard focus again when it ends: disabled for the
// job, it handed the focus on to the next button, where Space would start what nobody asked for.
TEST(MemoryPage, TheFocusGoesBackToTheButtonThatStartedTheJob) {
    PageRig rig(true);
    TFMain& w = rig.w();
    w.setServicePagesShown(true);
    w.show();
    w.PC_main->setCurrentWidget(w.TS_Speicher);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (QPushButton* button : {w.TS_Speicher->B_Laden, w.TS_Speicher->B_Speichern}) {
        SCOPED_TRACE(button->objectName().toStdString());
        w.work().WorkStream = patternImage();
        button->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), button);
        rig.run([&] { QTest::keyClick(button, Qt::Key_Space); });
        ASSERT_FALSE(rig.view().busy());
        EXPECT_TRUE(test::waitUntil(1000, [&] { return QApplication::focusWidget() == button; }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    }
    // Focus the user moved during the job stays where the user put it.
    w.TS_Speicher->B_Laden->setFocus();
    rig.socket->sends.clear();
    rig.socket->onSend = [&](int count) {
        if (count == 3) w.TS_Speicher->SG_Speicher->setFocus();
    };
    rig.run([&] { QTest::keyClick(w.TS_Speicher->B_Laden, Qt::Key_Space); });
    QTest::qWait(20);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == w.TS_Speicher->SG_Speicher || w.TS_Speicher->SG_Speicher->isAncestorOf(focus))
        << (focus ? focus->metaObject()->className() : "none");
}

// ---- the jobs on the window's event loop --------------------------------------------------

// A modal dialog opened while a slot job runs, held open for more than twice the time-out
// while the device goes on answering, then closed: the job goes on inside the dialog's loop
// and completes; every command went out byte for byte.
TEST(MemoryPage, ModalDialogDuringASlotJobHoldsNothingUp) {
    const QByteArray image = patternImage();
    QByteArray deviceRecord(256, '\0');
    deviceRecord[18] = 'D';
    struct Case {
        const char* name;
        char job;  // 'r' read, 'w' write, 'c' clear
    };
    const Case cases[] = {{"read", 'r'}, {"write", 'w'}, {"clear", 'c'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageRig rig(true);
        TFMain& w = rig.w();
        rig.device.replyDelay_ms = 3;
        for (int slot = 1; slot <= 63; ++slot)
            rig.device.readReplies[slot] = {test::slotRecordFrame(slot, deviceRecord)};
        w.work().WorkStream = image;
        qsizetype sentWhenOpened = -1, sentWhenClosed = -1;
        QTimer::singleShot(20, [&] {
            QMessageBox box(QMessageBox::Information, QStringLiteral("Note"), QStringLiteral("held open"));
            sentWhenOpened = rig.socket->sends.size();
            QTimer::singleShot(2 * kTimeout_ms + 50, &box, &QDialog::accept);
            box.exec();
            sentWhenClosed = rig.socket->sends.size();
        });
        if (c.job == 'c') rig.dialogs.yesNoAnswers.push_back(true);
        // The write's button is off until something was read or opened: its handler is called.
        rig.run([&] {
            c.job == 'r'   ? w.TS_Speicher->B_LadenClick()
            : c.job == 'w' ? w.TS_Speicher->B_SpeichernClick()
                           : w.TS_Speicher->B_LoeschenClick();
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return sentWhenClosed >= 0; }, 5000));

        QList<QByteArray> expected;
        for (int slot = 1; slot <= 63; ++slot) {
            QByteArray command;
            if (c.job == 'r') command = QByteArray(1, '\x10');
            if (c.job == 'w')
                command = QByteArray("\x11") + char(slot) + QByteArray(2, '\0') + image.mid((slot - 1) * 256, 256);
            if (c.job == 'c') command = QByteArray("\x11") + char(slot) + QByteArray(258, '\0');
            expected << command;
        }
        EXPECT_EQ(rig.socket->sends, expected);
        ASSERT_GE(sentWhenOpened, 1);
        EXPECT_GT(sentWhenClosed, sentWhenOpened);  // commands went out while the dialog was open
        EXPECT_EQ(w.TS_Speicher->L_SBytes->text(), QStringLiteral("16128  OK!"));
        EXPECT_TRUE(w.TS_Speicher->B_Laden->isEnabled());
        EXPECT_TRUE(w.TS_Speicher->B_Speichern->isEnabled());
        const QStringList question{QStringLiteral("question: Wirklich alle Speicherplätze im QAL71 löschen?")};
        EXPECT_EQ(rig.dialogs.log, c.job == 'c' ? question : QStringList());
        if (c.job == 'r') {
            EXPECT_EQ(rig.source(), QStringLiteral("Read from QAL71!"));
            for (int slot = 1; slot <= 63; ++slot)
                ASSERT_EQ(w.work().WorkStream.mid((slot - 1) * 256, 256), deviceRecord) << slot;
        } else {
            EXPECT_EQ(w.work().WorkStream, image);
        }
    }
}

// A read cancelled while it waits for a slot that does not come ends at once without a box,
// and the link is ready for the next job: a second read on the same link completes.
TEST(MemoryPage, CancelledReadLeavesTheLinkReadyForTheNext) {
    PageRig rig(true);
    TFMain& w = rig.w();
    QByteArray record(256, '\0');
    record[18] = 'R';
    for (int slot = 1; slot <= 63; ++slot) rig.device.readReplies[slot] = {test::slotRecordFrame(slot, record)};
    rig.device.silentRead = 10;
    rig.socket->onSend = [&](int count) {
        if (count == 10)
            QTimer::singleShot(0, &w, [&] {
                ASSERT_NE(rig.view().running(), nullptr);
                rig.view().running()->cancel();
            });
    };
    rig.run(w.TS_Speicher->B_Laden);
    EXPECT_EQ(rig.socket->sends.size(), 10);
    EXPECT_EQ(w.TS_Speicher->slotTransfer().outcome().kind, EndKind::Cancelled);
    EXPECT_EQ(w.TS_Speicher->slotTransfer().storedSlots().count(), 9u);
    EXPECT_TRUE(rig.dialogs.log.isEmpty()) << rig.dialogs.log.join('\n').toStdString();
    EXPECT_EQ(w.TS_Speicher->L_SBytes->text(), QStringLiteral("2304"));
    EXPECT_TRUE(w.TS_Speicher->B_Laden->isEnabled());

    rig.socket->onSend = nullptr;
    rig.device.silentRead = 0;
    rig.device.reads = 0;
    rig.socket->sends.clear();
    w.work().WorkStream.clear();
    rig.run(w.TS_Speicher->B_Laden);
    EXPECT_EQ(rig.socket->sends, QList<QByteArray>(63, QByteArray(1, '\x10')));
    EXPECT_EQ(w.TS_Speicher->slotTransfer().outcome().kind, EndKind::Done);
    EXPECT_EQ(w.TS_Speicher->slotTransfer().storedSlots().count(), 63u);
    EXPECT_EQ(w.TS_Speicher->L_SBytes->text(), QStringLiteral("16128  OK!"));
    for (int slot = 1; slot <= 63; ++slot) ASSERT_EQ(w.work().WorkStream.mid((slot - 1) * 256, 256), record) << slot;
    EXPECT_TRUE(rig.dialogs.log.isEmpty()) << rig.dialogs.log.join('\n').toStdString();
}

// The byte count shows at the window's pace (at most about 30 times a second, each text
// once) and keeps its width, so a new number does not lay the page out again.
TEST(MemoryPage, TheByteCountFollowsAtTheWindowsPaceAndKeepsItsWidth) {
    PageRig rig(true);
    TFMain& w = rig.w();
    for (int slot = 1; slot <= 63; ++slot)
        rig.device.readReplies[slot] = {test::slotRecordFrame(slot, QByteArray(256, '\0'))};
    const int width = w.TS_Speicher->L_SBytes->width();
    EXPECT_EQ(w.TS_Speicher->L_SBytes->minimumWidth(), w.TS_Speicher->L_SBytes->maximumWidth());
    QStringList shown;
    int changes = 0;
    QObject::connect(&w.TS_Speicher->slotTransfer(), &Operation::captionChanged, [&](const QString&) { ++changes; });
    QElapsedTimer clock;
    clock.start();
    w.TS_Speicher->B_Laden->click();
    QString last = w.TS_Speicher->L_SBytes->text();
    while (rig.view().busy()) {
        QTest::qWait(1);
        if (w.TS_Speicher->L_SBytes->text() != last) shown << (last = w.TS_Speicher->L_SBytes->text());
    }
    const qint64 elapsed = clock.elapsed();
    if (w.TS_Speicher->L_SBytes->text() != last) shown << w.TS_Speicher->L_SBytes->text();
    EXPECT_EQ(changes, 63);
    EXPECT_EQ(shown.last(), QStringLiteral("16128  OK!"));
    EXPECT_LE(shown.size(), elapsed / MemoryPageView::kFlushInterval_ms + 2) << elapsed << " ms";
    EXPECT_EQ(w.TS_Speicher->L_SBytes->width(), width);
}

// "Compare with file…": the cells of the fields that differ are marked, the other bytes on the
// row's first cell; the count is in the label; the next open clears the marks.
TEST_F(MemoryFiles, CompareMarksTheCellsThatDiffer) {
    const QByteArray a = patternImage();
    QByteArray b = a;
    b[qsizetype(slotRecordOffset(5) + MemorySlotRecord::kNameOffset + 2)] ^= 0x01;   // slot 5: the name
    b[qsizetype(slotRecordOffset(5) + MemorySlotRecord::kFrequencyOffset)] ^= 0x10;  // and the frequency
    b[qsizetype(slotRecordOffset(40) + 250)] ^= 0x7F;                                // slot 40: an other byte
    ASSERT_TRUE(writeFile(path("a.Mem"), a));
    ASSERT_TRUE(writeFile(path("b.Mem"), b));
    open(path("a.Mem"));
    TFMain& w = rig.w();

    rig.dialogs.fileAnswers.push_back(path("b.Mem"));
    w.TS_Speicher->B_CompareClick();
    SlotGridModel& cells = *w.TS_Speicher->SG_SpeicherCells;
    std::set<std::pair<int, int>> marked;
    for (int row = 0; row < SlotGridModel::kRows; ++row)
        for (int column = 0; column < SlotGridModel::kColumns; ++column)
            if (cells.isMarked(column, row)) marked.insert({column, row});
    const std::set<std::pair<int, int>> expected{{int(SlotColumn::Name), 5}, {int(SlotColumn::Frequency), 5}, {0, 40}};
    EXPECT_EQ(marked, expected);
    EXPECT_TRUE(w.TS_Speicher->L_Compare->text().startsWith(QStringLiteral("2 slots differ from b.Mem<br>")));
    EXPECT_TRUE(w.TS_Speicher->L_Compare->text().contains(QStringLiteral("marks the cells that differ")));
    // The marks say what differs, to the eye and to a screen reader; their colour is not the
    // selection's, so a marked cell and a selected one can be told apart.
    const QModelIndex name = cells.index(5, int(SlotColumn::Name));
    EXPECT_TRUE(cells.data(name, Qt::ToolTipRole).toString().startsWith(QStringLiteral("Slot 5, ")));
    EXPECT_EQ(cells.data(name, Qt::AccessibleDescriptionRole), cells.data(name, Qt::ToolTipRole));
    EXPECT_TRUE(cells.data(cells.index(40, 0), Qt::ToolTipRole).toString().contains(QStringLiteral("Other bytes")));
    EXPECT_NE(cells.data(name, Qt::BackgroundRole),
              cells.data(cells.index(5, int(SlotColumn::Mode)), Qt::BackgroundRole));
    EXPECT_NE(cells.data(name, Qt::BackgroundRole).value<QBrush>().color(),
              w.TS_Speicher->SG_Speicher->palette().color(QPalette::Highlight));
    EXPECT_EQ(w.work().WorkStream, a);  // comparing changes nothing

    // The same file: nothing marked.
    rig.dialogs.fileAnswers.push_back(path("a.Mem"));
    w.TS_Speicher->B_CompareClick();
    EXPECT_FALSE(cells.isMarked(int(SlotColumn::Name), 5));
    EXPECT_EQ(w.TS_Speicher->L_Compare->text(), QStringLiteral("No slot differs from a.Mem"));

    // Marks again, then an open clears them; a file that cannot be read changes nothing.
    rig.dialogs.fileAnswers.push_back(path("b.Mem"));
    w.TS_Speicher->B_CompareClick();
    ASSERT_TRUE(cells.isMarked(0, 40));
    rig.dialogs.fileAnswers.push_back(path("missing.Mem"));
    w.TS_Speicher->B_CompareClick();
    EXPECT_TRUE(cells.isMarked(0, 40));
    EXPECT_TRUE(rig.dialogs.log.last().startsWith(QStringLiteral("information: Cannot open file")))
        << rig.dialogs.log.last().toStdString();
    open(path("b.Mem"));
    EXPECT_FALSE(cells.isMarked(0, 40));
    EXPECT_TRUE(w.TS_Speicher->L_Compare->text().isEmpty());
}

}  // namespace
}  // namespace qal
