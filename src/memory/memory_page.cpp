// The hidden memory slot page "Speicherplätze" of the main window, and the memory files.
//
// The memory image lives in the window's `WorkStream`: 63 records of 256 bytes, slot n at
// (n - 1) x 256. The grid shows one slot per row; the name (column 1) and the digit
// (column 11) can be edited, and an edit goes straight into the image. The slot jobs move
// the image to and from the device; File > Open and File > Save (on the third visible
// page) move it to and from memory files.

#include "app/main_window.h"
#include "link/text_view.h"
#include "app/widget_place.h"
#include "link/device_link.h"
#include "link/event_wait.h"
#include "memory/slot_grid.h"
#include "memory/slot_operations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>

#include <cstring>

namespace qal {

namespace {

constexpr int kSourceItemHeight_px = 13;

// `LB_Speicher` names where the image came from: one item.
void showSource(QListWidget* list, const QString& text) {
    list->clear();
    auto* item = new QListWidgetItem(text, list);
    item->setSizeHint(QSize(item->sizeHint().width(), kSourceItemHeight_px));
}

QLabel* placeLabel(QWidget* page, const char* name, int x, int y, const QString& caption) {
    auto* label = place<QLabel>(page, name, x, y, 0, 0, caption);
    label->adjustSize();
    return label;
}

}  // namespace

void TFMain::buildMemoryPage() {
    QWidget* page = TS_Speicher;
    TS_Speicher->setToolTip(QString());

    SG_SpeicherCells = new SlotGridModel(this);
    SG_SpeicherCells->setObjectName(QStringLiteral("SG_SpeicherCells"));
    SG_Speicher = place<SlotGrid>(page, "SG_Speicher", 8, 8, 801, 489);
    SG_Speicher->setModel(SG_SpeicherCells);
    // The fixed first row and column are cells of the grid; there are no headings.
    SG_Speicher->horizontalHeader()->hide();
    SG_Speicher->verticalHeader()->hide();
    SG_Speicher->horizontalHeader()->setDefaultSectionSize(kSlotGridDefaultColumnWidth_px);
    SG_Speicher->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SG_Speicher->verticalHeader()->setDefaultSectionSize(kSlotGridRowHeight_px);
    SG_Speicher->verticalHeader()->setMinimumSectionSize(kSlotGridRowHeight_px);
    for (int column = 0; column < SlotGridModel::kColumns; ++column)
        SG_Speicher->setColumnWidth(column, kSlotColumns[std::size_t(column)].m_width_px);
    QFont gridFont = SG_Speicher->font();
    gridFont.setPixelSize(11);  // height -11: 8 points at 96 dpi
    SG_Speicher->setFont(gridFont);
    SG_Speicher->setShowGrid(true);
    SG_Speicher->setSelectionMode(QAbstractItemView::SingleSelection);
    SG_Speicher->setSelectionBehavior(QAbstractItemView::SelectItems);
    SG_Speicher->setWordWrap(false);
    SG_Speicher->setEditingAllowed(false);
    connect(SG_Speicher->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid()) SG_SpeicherSelectCell(current.column(), current.row());
            });
    connect(SG_Speicher, &SlotGrid::exited, this, &TFMain::SG_SpeicherExit);

    Label11 = placeLabel(page, "Label11", 824, 48, QStringLiteral("Datei:"));
    LB_Speicher = place<QListWidget>(page, "LB_Speicher", 824, 72, 137, 18);
    LB_Speicher->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LB_Speicher->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    showSource(LB_Speicher, QStringLiteral("keine"));
    Label10 = placeLabel(page, "Label10", 832, 296, QStringLiteral("Speicherplätze:"));
    B_Laden = place<QPushButton>(page, "B_Laden", 832, 320, 129, 25, QStringLiteral("Laden vom QAL71"));
    Label12 = placeLabel(page, "Label12", 840, 360, QStringLiteral("Bytes:"));
    L_SBytes = place<QLabel>(page, "L_SBytes", 880, 360, 81, 13, QStringLiteral("0"));
    B_Speichern = place<QPushButton>(page, "B_Speichern", 832, 384, 129, 25, QStringLiteral("Speichern im QAL71"));
    B_Speichern->setEnabled(false);
    B_Loeschen = place<QPushButton>(page, "B_Loeschen", 832, 456, 129, 25, QStringLiteral("Alles Löschen"));
    connect(B_Laden, &QPushButton::clicked, this, &TFMain::B_LadenClick);
    connect(B_Speichern, &QPushButton::clicked, this, &TFMain::B_SpeichernClick);
    connect(B_Loeschen, &QPushButton::clicked, this, &TFMain::B_LoeschenClick);

    m_slotTransfer = std::make_shared<SlotTransfer>(m_link, WorkStream);
    connect(m_slotTransfer.get(), &SlotTransfer::slotStored, this,
            [this](int slot, const QByteArray& record) { ShowMemorySlot(record, slot); });
    connect(m_slotTransfer.get(), &Operation::captionChanged, L_SBytes, &QLabel::setText);
    connect(m_slotTransfer.get(), &Operation::notice, this, [this](const QString& text) { m_dialogs.information(text); });
    m_slotTransfer->attach();
}

// ---- grid -----------------------------------------------------------------------------------

void TFMain::ShowMemorySlot(const QByteArray& record, int n) {
    SG_SpeicherCells->showRow(n, qal::ShowMemorySlot(imageBytes(record), numberSeparators(QLocale())));
}

void TFMain::SG_SpeicherSelectCell(int column, int row) {
    CommitSlotEdit();  // the cell selected before
    SG_Speicher->setEditingAllowed(isSlotColumnEditable(column));
    LastSelectedColumn = column;
    LastSelectedRow = row;
}

void TFMain::SG_SpeicherExit() {
    CommitSlotEdit();
}

void TFMain::CommitSlotEdit() {
    const int column = LastSelectedColumn;
    const int row = LastSelectedRow;
    if (!isSlotColumnEditable(column) || row < 1 || row > int(kSlotCount)) return;
    const QString text = SG_SpeicherCells->cell(column, row);
    if (text.isEmpty()) return;

    const SlotEdit edit = qal::CommitSlotEdit(row, column, text.toStdString());
    if (edit.m_outcome == SlotEditOutcome::NotConvertible) {
        // The record keeps its name; the cell shows it again instead of a text it does not hold.
        const auto record = memoryFileRecord(imageBytes(WorkStream), row);
        const auto texts = record ? qal::ShowMemorySlot(*record, numberSeparators(QLocale())) : SlotRowTexts{};
        const auto& name = texts[slotCellIndex(SlotColumn::Name)];
        SG_SpeicherCells->setCell(column, row, name ? QString::fromStdString(*name) : QString());
        m_dialogs.information(
            QStringLiteral("The name was not stored: a memory slot holds only Western European characters."));
        return;
    }
    if (edit.m_outcome != SlotEditOutcome::Written) return;
    const qsizetype end = qsizetype(edit.m_offset + edit.m_bytes.size());
    if (WorkStream.size() < end) WorkStream.resize(end, '\0');
    std::memcpy(WorkStream.data() + edit.m_offset, edit.m_bytes.data(), edit.m_bytes.size());
    SG_SpeicherCells->setCell(column, row, QString::fromStdString(edit.m_cellText));
}

// ---- slot jobs ------------------------------------------------------------------------------

void TFMain::B_LadenClick() {
    const JobScope job(*this);
    if (!job) return;
    if (!m_link.CB_WLAN()) return;
    B_Laden->setEnabled(false);
    B_Speichern->setEnabled(false);
    showSource(LB_Speicher, QStringLiteral("Try to read out..."));
    L_SBytes->setText(QStringLiteral("0"));
    pumpOnce();
    m_slotTransfer->readAll();
    B_Laden->setEnabled(true);
    B_Speichern->setEnabled(true);
    showSource(LB_Speicher, QStringLiteral("Read from QAL71!"));
}

void TFMain::B_SpeichernClick() {
    const JobScope job(*this);
    if (!job) return;
    if (!m_link.CB_WLAN()) return;
    B_Laden->setEnabled(false);
    B_Speichern->setEnabled(false);
    L_SBytes->setText(QStringLiteral("0"));
    pumpOnce();
    m_slotTransfer->writeAll();
    B_Laden->setEnabled(true);
    B_Speichern->setEnabled(true);
}

void TFMain::B_LoeschenClick() {
    const JobScope job(*this);
    if (!job) return;
    if (!m_dialogs.askYesNo(toQString(kSlotClearQuestion))) return;
    if (!m_link.CB_WLAN()) return;
    B_Laden->setEnabled(false);
    B_Speichern->setEnabled(false);
    L_SBytes->setText(QStringLiteral("0"));
    pumpOnce();
    m_slotTransfer->clearAll();
    B_Laden->setEnabled(true);
    B_Speichern->setEnabled(true);
}

// ---- memory files ---------------------------------------------------------------------------

void TFMain::openMemoryFile() {
    OD_App = {QStringLiteral("*.Mem"), QStringLiteral("Memory file *.Mem|*.Mem")};
    const auto path = m_dialogs.openFile(OD_App);
    if (!path) return;

    // The image and the grid change only once the whole file is in memory.
    QFile file(*path);
    QByteArray content;
    if (file.open(QIODevice::ReadOnly)) content = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        m_dialogs.information(QStringLiteral("Cannot open file \"%1\". %2")
                                  .arg(QDir::toNativeSeparators(*path), file.errorString()));
        return;
    }
    showSource(LB_Speicher, QFileInfo(*path).fileName());
    WorkStream = content;
    const auto rows = memoryFileRows(imageBytes(WorkStream), numberSeparators(QLocale()));
    for (std::size_t n = 1; n <= kSlotCount; ++n) SG_SpeicherCells->showRow(int(n), rows[n - 1]);
    B_Speichern->setEnabled(true);
}

void TFMain::saveMemoryFile() {
    SD_Datei = {QStringLiteral("*.Mem"), QStringLiteral("Speicherplatz-Datei *.Mem|*.Mem")};
    const auto path = m_dialogs.saveFile(SD_Datei);
    if (!path) return;

    // Written next to the file and renamed over it: a failed save leaves the old file as it was.
    QSaveFile file(*path);
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(WorkStream) == WorkStream.size() && file.commit();
    if (!saved) {
        const QString reason = file.errorString();
        file.cancelWriting();
        m_dialogs.information(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(*path), reason));
        return;
    }
    showSource(LB_Speicher, QFileInfo(*path).fileName());
}

}  // namespace qal
