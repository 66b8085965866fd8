// SPDX-License-Identifier: GPL-3.0-or-later
// The hidden memory slot page "Speicherplätze" of the main window, and the memory files.
//
// The memory image lives in the work stream: 63 records of 256 bytes, slot n at
// (n - 1) x 256. The grid shows one slot per row; the name (column 1) and the digit
// (column 11) can be edited, and an edit goes straight into the image. The slot jobs move
// the image to and from the device; File > Open and File > Save (on the third visible
// page) move it to and from memory files.

#include "memory/memory_page.h"

#include "app/dialogs.h"
#include "app/page_host.h"
#include "app/widget_place.h"
#include "link/device_link.h"
#include "link/text_view.h"
#include "memory/memory_diff.h"
#include "memory/slot_grid.h"
#include "memory/slot_operations.h"
#include "memory/slot_transfer.h"
#include "memory/work_stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QSaveFile>

#include <qcoro/qcorotask.h>

#include <utility>

#include <cstring>
#include <set>

namespace qal {

namespace {

// `LB_Speicher` names where the image came from: one item.
void showSource(QListWidget* list, const QString& text) {
    list->clear();
    auto* item = new QListWidgetItem(text, list);
    item->setSizeHint(QSize(item->sizeHint().width(), list->fontMetrics().height()));
}

// The widest texts `L_SBytes` shows: its width stays, so a new count does not lay the page out
// again.
QString missingSlotsText(const QList<int>& missing) {
    // Runs of slots as ranges: "1-6, 8-63".
    QStringList numbers;
    for (qsizetype i = 0; i < missing.size();) {
        qsizetype last = i;
        while (last + 1 < missing.size() && missing[last + 1] == missing[last] + 1) ++last;
        numbers << (last == i ? QString::number(missing[i])
                              : QStringLiteral("%1-%2").arg(missing[i]).arg(missing[last]));
        i = last + 1;
    }
    return MemoryPage::tr("No valid reply for slot(s) %1. These slots keep what the memory image held before.")
        .arg(numbers.join(QStringLiteral(", ")));
}

QString shortImageText(qsizetype bytes) {
    return MemoryPage::tr(
               "Nothing was written: the memory image holds %1 bytes, %2 whole slots of %3, and a "
               "memory file holds %4. Writing it would clear the slots it does not reach.")
        .arg(bytes)
        .arg(bytes / qsizetype(kSlotRecordSize))
        .arg(kSlotCount)
        .arg(kMemoryImageSize);
}

const QString kBytesSamples[] = {QStringLiteral("16128 / 16128"), QStringLiteral("16128  OK!"),
                                 QStringLiteral("1099511627520")};

}  // namespace

// ---- the page's view of a running job ---------------------------------------------------------

MemoryPageView::MemoryPageView(QLabel* bytes, std::function<void(const QString&)> showNotice, QWidget* page)
    : QObject(page),
      m_bytes(bytes),
      m_showNotice(std::move(showNotice)),
      m_pace([this] { return showPendingBytes(); }) {
    setObjectName(QStringLiteral("MemoryPageView"));
}

void MemoryPageView::begin(Operation& job) { m_running = &job; }

void MemoryPageView::end() {
    flush();
    m_running = nullptr;
}

void MemoryPageView::postBytes(const QString& text) {
    m_pendingBytes = text;
    m_pace.changed();
}

void MemoryPageView::postNotice(const QString& text) {
    m_pendingNotices << text;
    // Opened from the event loop, never inside the reply that brought it.
    QMetaObject::invokeMethod(this, &MemoryPageView::flush, Qt::QueuedConnection);
}

bool MemoryPageView::showPendingBytes() {
    if (!m_pendingBytes) return false;
    return showText(m_bytes, *std::exchange(m_pendingBytes, std::nullopt));
}

void MemoryPageView::showBytes(const QString& text) {
    m_pendingBytes.reset();
    m_bytes->setText(text);
}

void MemoryPageView::flush() {
    m_pace.flush();
    // A box runs its own loop: messages that come meanwhile wait for the next update.
    const QStringList notices = std::exchange(m_pendingNotices, {});
    for (const QString& text : notices) m_showNotice(text);
}

MemoryPageView* memoryPageView(const QWidget* page) {
    return page ? page->findChild<MemoryPageView*>(QStringLiteral("MemoryPageView"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

// ---- the page -----------------------------------------------------------------------------------

MemoryPage::MemoryPage(PageHost& host, WorkStore& work, QWidget* parent)
    : QWidget(parent), m_host(host), m_link(host.link()), m_dialogs(host.dialogs()), m_work(work) {
    QWidget* page = this;

    SG_SpeicherCells = new SlotGridModel(this);
    SG_SpeicherCells->setObjectName(QStringLiteral("SG_SpeicherCells"));
    SG_Speicher = named<SlotGrid>(page, "SG_Speicher");
    SG_Speicher->setModel(SG_SpeicherCells);
    SG_Speicher->setAccessibleName(MemoryPage::tr("Memory slots"));
    SG_Speicher->setToolTip(MemoryPage::tr("One memory slot per row; the name and the last column can be edited"));
    // The fixed first row and column are cells of the grid; there are no headings.
    SG_Speicher->horizontalHeader()->hide();
    SG_Speicher->verticalHeader()->hide();
    // Each column as wide as at the smallest font, and wider when its longest text needs it.
    const QString samples[SlotGridModel::kColumns] = {
        {},
        QStringLiteral("Weather Fax 13882"),
        QStringLiteral("00.000.000,0"),
        QStringLiteral("Auto"),
        QStringLiteral("65.535"),
        QStringLiteral("  -32.768"),
        QStringLiteral("75 kHz"),
        QStringLiteral("50 Ohm"),
        QStringLiteral("20 dB"),
        QStringLiteral("Auto"),
        QStringLiteral("Auto"),
        QStringLiteral("15"),
    };
    const int rowHeight = std::max(kSlotGridRowHeight_px, SG_Speicher->fontMetrics().height() + 4);
    SG_Speicher->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SG_Speicher->verticalHeader()->setMinimumSectionSize(rowHeight);
    SG_Speicher->verticalHeader()->setDefaultSectionSize(rowHeight);
    SG_Speicher->horizontalHeader()->setDefaultSectionSize(kSlotGridDefaultColumnWidth_px);
    for (int column = 0; column < SlotGridModel::kColumns; ++column)
        SG_Speicher->setColumnWidth(column, std::max(kSlotColumns[std::size_t(column)].m_width_px,
                                                     sampleWidth(SG_Speicher, samples[column], 10)));
    SG_Speicher->setShowGrid(true);
    SG_Speicher->setSelectionMode(QAbstractItemView::SingleSelection);
    SG_Speicher->setSelectionBehavior(QAbstractItemView::SelectItems);
    SG_Speicher->setWordWrap(false);
    SG_Speicher->setEditingAllowed(false);
    SG_Speicher->setMinimumWidth(320);
    connect(SG_Speicher->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid()) SG_SpeicherSelectCell(current.column(), current.row());
            });
    connect(SG_Speicher, &SlotGrid::exited, this, &MemoryPage::SG_SpeicherExit);

    Label11 = named<QLabel>(page, "Label11", QStringLiteral("Datei:"));
    LB_Speicher = named<QListWidget>(page, "LB_Speicher");
    LB_Speicher->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LB_Speicher->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LB_Speicher->setFixedHeight(LB_Speicher->fontMetrics().height() + 6);
    LB_Speicher->setMinimumWidth(textWidth(LB_Speicher, 20, 137));
    LB_Speicher->setAccessibleName(MemoryPage::tr("Source of the slots"));
    Label11->setBuddy(LB_Speicher);
    showSource(LB_Speicher, QStringLiteral("keine"));
    Label10 = named<QLabel>(page, "Label10", QStringLiteral("Speicherplätze:"));
    B_Laden = named<QPushButton>(page, "B_Laden", QStringLiteral("&Laden vom QAL71"));
    B_Laden->setToolTip(MemoryPage::tr("Reads all 63 memory slots from the device"));
    Label12 = named<QLabel>(page, "Label12", QStringLiteral("Bytes:"));
    L_SBytes = named<QLabel>(page, "L_SBytes", QStringLiteral("0"));
    int bytesWidth = 81;
    for (const QString& sample : kBytesSamples) bytesWidth = std::max(bytesWidth, sampleWidth(L_SBytes, sample, 0));
    L_SBytes->setFixedWidth(bytesWidth);
    L_SBytes->setAccessibleDescription(MemoryPage::tr("Bytes transferred"));
    Label12->setBuddy(L_SBytes);
    B_Speichern = named<QPushButton>(page, "B_Speichern", QStringLiteral("&Speichern im QAL71"));
    B_Speichern->setToolTip(MemoryPage::tr("Writes all 63 memory slots to the device"));
    B_Speichern->setEnabled(false);
    B_Loeschen = named<QPushButton>(page, "B_Loeschen", QStringLiteral("&Alles Löschen"));
    B_Loeschen->setToolTip(MemoryPage::tr("Clears all memory slots of the device (asks first)"));
    connect(B_Laden, &QPushButton::clicked, this, &MemoryPage::B_LadenClick);
    connect(B_Speichern, &QPushButton::clicked, this, &MemoryPage::B_SpeichernClick);
    connect(B_Loeschen, &QPushButton::clicked, this, &MemoryPage::B_LoeschenClick);
    B_Compare = named<QPushButton>(page, "B_Compare", MemoryPage::tr("&Compare with file…"));
    B_Compare->setToolTip(
        MemoryPage::tr("Marks the cells that differ from a memory file; the next read or open clears "
                       "the marks"));
    connect(B_Compare, &QPushButton::clicked, this, &MemoryPage::B_CompareClick);
    L_Compare = named<QLabel>(page, "L_Compare");
    L_Compare->setWordWrap(true);
    L_Compare->setTextFormat(Qt::RichText);  // the summary and the marks' legend
    L_Compare->setAccessibleDescription(MemoryPage::tr("Comparison"));
    L_Compare->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The grid, and beside it the file on top and the device's buttons below.
    auto* bytes = new QHBoxLayout;
    bytes->addWidget(Label12);
    bytes->addWidget(L_SBytes, 1);
    auto* side = new QVBoxLayout;
    side->setSpacing(6);
    side->addSpacing(32);
    side->addWidget(Label11);
    side->addWidget(LB_Speicher);
    side->addSpacing(8);
    side->addWidget(B_Compare);
    side->addWidget(L_Compare);
    side->addStretch(1);
    side->addWidget(Label10);
    side->addWidget(B_Laden);
    side->addSpacing(8);
    side->addLayout(bytes);
    side->addSpacing(8);
    side->addWidget(B_Speichern);
    side->addSpacing(40);
    side->addWidget(B_Loeschen);
    side->addSpacing(16);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(16);
    layout->addWidget(SG_Speicher, 1);
    layout->addLayout(side);
    tabOrder({SG_Speicher, LB_Speicher, B_Compare, B_Laden, B_Speichern, B_Loeschen});

    // The job's byte count and messages go through the page's view (memory/memory_page.h);
    // each record read goes into its row as it comes (every row changes once per read).
    auto* view = new MemoryPageView(
        L_SBytes, [this](const QString& text) { m_host.showJobResult(text); }, page);
    m_slotTransfer = std::make_shared<SlotTransfer>(m_link, m_work.WorkStream);
    connect(m_slotTransfer.get(), &SlotTransfer::slotStored, this,
            [this](int slot, const QByteArray& record) { ShowMemorySlot(record, slot); });
    connect(m_slotTransfer.get(), &Operation::captionChanged, view, &MemoryPageView::postBytes);
    connect(m_slotTransfer.get(), &Operation::notice, view, &MemoryPageView::postNotice);
    m_host.bindJob(*m_slotTransfer, [] { return MemoryPage::tr("slot transfer"); });
}

// ---- grid -----------------------------------------------------------------------------------

void MemoryPage::ShowMemorySlot(const QByteArray& record, int n) {
    SG_SpeicherCells->showRow(n, qal::ShowMemorySlot(imageBytes(record), numberSeparators(QLocale())));
}

void MemoryPage::SG_SpeicherSelectCell(int column, int row) {
    CommitSlotEdit();  // the cell selected before
    SG_Speicher->setEditingAllowed(isSlotColumnEditable(column));
    LastSelectedColumn = column;
    LastSelectedRow = row;
}

void MemoryPage::SG_SpeicherExit() { CommitSlotEdit(); }

void MemoryPage::CommitSlotEdit() {
    const int column = LastSelectedColumn;
    const int row = LastSelectedRow;
    if (!isSlotColumnEditable(column) || row < 1 || row > int(kSlotCount)) return;
    const QString text = SG_SpeicherCells->cell(column, row);
    if (text.isEmpty()) return;

    const SlotEdit edit = qal::CommitSlotEdit(row, column, text.toStdString());
    if (edit.m_outcome == SlotEditOutcome::NotConvertible) {
        // The record keeps its name; the cell shows it again instead of a text it does not hold.
        const auto record = memoryFileRecord(imageBytes(m_work.WorkStream), row);
        const auto texts = record ? qal::ShowMemorySlot(*record, numberSeparators(QLocale())) : SlotRowTexts{};
        const auto& name = texts[slotCellIndex(SlotColumn::Name)];
        SG_SpeicherCells->setCell(column, row, name ? QString::fromStdString(*name) : QString());
        m_dialogs.information(
            MemoryPage::tr("The name was not stored: a memory slot holds only Western European characters."));
        return;
    }
    if (edit.m_outcome != SlotEditOutcome::Written) return;
    const qsizetype end = qsizetype(edit.m_offset + edit.m_bytes.size());
    if (m_work.WorkStream.size() < end) m_work.WorkStream.resize(end, '\0');
    std::memcpy(m_work.WorkStream.data() + edit.m_offset, edit.m_bytes.data(), edit.m_bytes.size());
    SG_SpeicherCells->setCell(column, row, QString::fromStdString(edit.m_cellText));
}

// ---- slot jobs ------------------------------------------------------------------------------
//
// Each button starts a coroutine and returns: the job runs on the window's event loop, one
// exchange per slot, while the window, its dialogs and its timers go on. The coroutine holds
// the window's one-job scope until the job ends; the job object is the window's own, so a
// window closed meanwhile drops the exchange that waits and the coroutine is not resumed.

MemoryPage::~MemoryPage() = default;

void MemoryPage::B_LadenClick() {
    [](MemoryPage& w) -> QCoro::Task<> {
        const JobScope job(w.m_host);
        if (!job) co_return;
        if (!w.m_link.CB_WLAN()) co_return;
        MemoryPageView& view = *memoryPageView(&w);
        w.B_Laden->setEnabled(false);
        w.B_Speichern->setEnabled(false);
        w.clearComparison();
        showSource(w.LB_Speicher, MemoryPage::tr("Try to read out..."));
        view.showBytes(QStringLiteral("0"));
        view.begin(*w.m_slotTransfer);
        // A device that stopped answering ends the read after two slots in a row time out.
        const OperationOutcome result = co_await w.m_slotTransfer->readAll(2);
        view.end();
        const int stored = int(w.m_slotTransfer->storedSlots().count());
        const QList<int> missing = w.m_slotTransfer->missingSlots();
        if (result.kind == EndKind::Timeout)
            w.m_dialogs.informationWithDetail(result.text,
                                              MemoryPage::tr("%1 of %2 slots were read.").arg(stored).arg(kSlotCount));
        else if (result.ok && !missing.isEmpty())
            w.m_dialogs.information(missingSlotsText(missing));
        w.B_Laden->setEnabled(true);
        w.B_Speichern->setEnabled(true);
        // The success texts only for a read that brought every slot; any other read says how
        // far it came, and the slots it did not bring keep what the image held.
        if (result.ok && missing.isEmpty()) {
            showSource(w.LB_Speicher, MemoryPage::tr("Read from QAL71!"));
        } else {
            showSource(w.LB_Speicher, MemoryPage::tr("Read from QAL71: %1 of %2 slots").arg(stored).arg(kSlotCount));
            view.showBytes(QString::number(stored * int(kSlotRecordSize)));
        }
        emit view.jobEnded();
    }(*this);
}

void MemoryPage::B_SpeichernClick() { sendSlots(false); }

void MemoryPage::B_LoeschenClick() { sendSlots(true); }

QCoro::Task<> MemoryPage::sendSlots(bool clear) {
    const JobScope job(m_host);
    if (!job) co_return;
    if (clear && !m_dialogs.askYesNo(toQString(kSlotClearQuestion))) co_return;
    if (!m_link.CB_WLAN()) co_return;
    // A memory image that does not reach every slot would clear the slots it does not reach:
    // nothing of it is sent.
    if (!clear && m_work.WorkStream.size() < qsizetype(kMemoryImageSize)) {
        m_dialogs.information(shortImageText(m_work.WorkStream.size()));
        co_return;
    }
    MemoryPageView& view = *memoryPageView(this);
    B_Laden->setEnabled(false);
    B_Speichern->setEnabled(false);
    view.showBytes(QStringLiteral("0"));
    view.begin(*m_slotTransfer);
    // A slot the device does not take is reported by the job ("Error on saving!", or
    // "Fehler beim Speichern!" for a clear).
    if (clear)
        co_await m_slotTransfer->clearAll();
    else
        co_await m_slotTransfer->writeAll();
    view.end();
    B_Laden->setEnabled(true);
    B_Speichern->setEnabled(true);
    emit view.jobEnded();
}

// ---- memory files ---------------------------------------------------------------------------

void MemoryPage::openMemoryFile() {
    m_host.OD_App = {QStringLiteral("*.Mem"), MemoryPage::tr("Memory file *.Mem|*.Mem")};
    const auto path = m_host.chooseFile(FileUse::MemoryOpen, m_host.OD_App, false);
    if (!path) return;

    // The image and the grid change only once the whole file is in memory.
    QFile file(*path);
    QByteArray content;
    if (file.open(QIODevice::ReadOnly)) content = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        m_dialogs.information(
            MemoryPage::tr("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(*path), file.errorString()));
        return;
    }
    showSource(LB_Speicher, QFileInfo(*path).fileName());
    clearComparison();
    m_work.WorkStream = content;
    m_work.WorkRecording.reset();
    const auto rows = memoryFileRows(imageBytes(m_work.WorkStream), numberSeparators(QLocale()));
    for (std::size_t n = 1; n <= kSlotCount; ++n) SG_SpeicherCells->showRow(int(n), rows[n - 1]);
    B_Speichern->setEnabled(true);
}

// ---- comparison -----------------------------------------------------------------------------

void MemoryPage::clearComparison() {
    SG_SpeicherCells->clearMarks();
    L_Compare->clear();
    L_Compare->setToolTip(QString());
}

void MemoryPage::B_CompareClick() {
    m_host.OD_App = {QStringLiteral("*.Mem"), MemoryPage::tr("Memory file *.Mem|*.Mem")};
    const auto path = m_host.chooseFile(FileUse::MemoryOpen, m_host.OD_App, false);
    if (!path) return;
    QFile file(*path);
    QByteArray other;
    if (file.open(QIODevice::ReadOnly)) other = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        m_dialogs.information(
            MemoryPage::tr("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(*path), file.errorString()));
        return;
    }
    clearComparison();
    const QString name = QFileInfo(*path).fileName();
    const auto differences =
        diffMemoryImages(imageBytes(m_work.WorkStream), imageBytes(other), numberSeparators(QLocale()));
    std::set<int> differing;
    for (const SlotFieldDifference& d : differences) {
        differing.insert(d.m_slot);
        const QString shown = QString::fromStdString(d.m_textA);
        const QString inFile = QString::fromStdString(d.m_textB);
        QString note;
        if (d.m_column == SlotColumn::Fixed)
            note = MemoryPage::tr("Slot %1: %2 differ from %3 (%4 bytes)")
                       .arg(d.m_slot)
                       .arg(QString::fromStdString(d.m_caption), name)
                       .arg(d.m_offsets.size());
        else
            note = MemoryPage::tr("Slot %1, %2: \"%3\" here, \"%4\" in %5")
                       .arg(d.m_slot)
                       .arg(QString::fromStdString(d.m_caption), shown, inFile, name);
        SG_SpeicherCells->markCell(int(d.m_column), d.m_slot, note);
    }
    const QString summary = differing.empty() ? MemoryPage::tr("No slot differs from %1").arg(name)
                            : differing.size() == 1
                                ? MemoryPage::tr("1 slot differs from %1").arg(name)
                                : MemoryPage::tr("%1 slots differ from %2").arg(differing.size()).arg(name);
    // The legend: the marked cells' colour beside what it means.
    const QString legend = differing.empty() ? QString()
                                             : QStringLiteral(
                                                   "<br><span style=\"background-color:%1; color:%2\">"
                                                   "&nbsp;differs&nbsp;</span> marks the cells that differ")
                                                   .arg(QColor::fromRgb(SlotGridModel::kMarkBackground).name(),
                                                        QColor::fromRgb(SlotGridModel::kMarkText).name());
    L_Compare->setText(summary.toHtmlEscaped() + legend);
    L_Compare->setToolTip(summary);
    m_host.setJobText(summary);
}

void MemoryPage::saveMemoryFile() {
    m_host.SD_Datei = {QStringLiteral("*.Mem"), QStringLiteral("Speicherplatz-Datei *.Mem|*.Mem")};
    const auto path = m_host.chooseFile(FileUse::MemorySave, m_host.SD_Datei, true);
    if (!path) return;

    // Written next to the file and renamed over it: a failed save leaves the old file as it was.
    QSaveFile file(*path);
    bool saved = file.open(QIODevice::WriteOnly);
    if (m_work.WorkStream.isEmpty() && m_work.WorkRecording) {
        // The recording a copy left in the stream, from its temporary file a piece at a time.
        QFile recording(m_work.WorkRecording->fileName());
        saved = saved && recording.open(QIODevice::ReadOnly);
        while (saved && !recording.atEnd()) {
            const QByteArray piece = recording.read(qint64{1} << 20);
            saved = !piece.isEmpty() && file.write(piece) == piece.size();
        }
    } else {
        saved = saved && file.write(m_work.WorkStream) == m_work.WorkStream.size();
    }
    saved = saved && file.commit();
    if (!saved) {
        const QString reason = file.errorString();
        file.cancelWriting();
        m_dialogs.information(
            MemoryPage::tr("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(*path), reason));
        return;
    }
    showSource(LB_Speicher, QFileInfo(*path).fileName());
}

}  // namespace qal
