// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory/slot_grid.h"

#include <QHeaderView>
#include <QScrollBar>

#include <QApplication>
#include <QBrush>
#include <QPalette>

namespace qal {

// Holds the grid's texts and its marks apart from each other, and sets up the view that shows
// them. User edits pass through setData, which checks the flags and then calls setCell, while
// program code calls setCell or showRow directly and so can also fill cells the user cannot edit.
// Marks live in a hash keyed by cell, so rewriting a cell's text leaves its mark in place until
// clearMarks. Changes to texts and marks are announced with dataChanged, which is what makes an
// attached view repaint.
SlotGridModel::SlotGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// A valid parent is a cell, and cells of a table have no children, so both counts are 0 for it.
int SlotGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kRows; }

int SlotGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant SlotGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return cell(index.column(), index.row());
    case Qt::BackgroundRole:
        // The mark is tested before the fixed colour, so that a marked cell in column 0 shows the
        // mark and not the button background.
        if (isMarked(index.column(), index.row())) return QBrush(QColor::fromRgb(kMarkBackground));
        if (isFixed(index.column(), index.row())) return QApplication::palette().button();
        return {};
    case Qt::ForegroundRole:
        if (isMarked(index.column(), index.row())) return QBrush(QColor::fromRgb(kMarkText));
        return {};
    case Qt::AccessibleTextRole: return accessibleName(index.column(), index.row());
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        if (isMarked(index.column(), index.row())) return markNote(index.column(), index.row());
        return {};
    default: return {};
    }
}

// Refuses any role but EditRole and any cell whose flags lack ItemIsEditable. True means the edit
// was accepted, even where the text was the same and setCell therefore emitted nothing.
bool SlotGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    setCell(index.column(), index.row(), value.toString());
    return true;
}

Qt::ItemFlags SlotGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || isFixed(index.column(), index.row())) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isSlotColumnEditable(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

QString SlotGridModel::cell(int column, int row) const {
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return {};
    return m_cells[std::size_t(row)][std::size_t(column)];
}

void SlotGridModel::setCell(int column, int row, const QString& text) {
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return;
    QString& cell = m_cells[std::size_t(row)][std::size_t(column)];
    // An unchanged text emits no signal, so showing the same row again costs no repaint.
    if (cell == text) return;
    cell = text;
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
}

// Text i belongs to column i + 1, because column 0 is fixed: texts[0] goes to column 1. Row 0 is
// refused, as it stands for no slot.
void SlotGridModel::showRow(int row, const SlotRowTexts& texts) {
    if (row < 1 || row >= kRows) return;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i]) setCell(int(i) + 1, row, QString::fromStdString(*texts[i]));
}

void SlotGridModel::markCell(int column, int row, const QString& note) {
    if (column < 0 || column >= kColumns || row < 1 || row >= kRows) return;
    // With 12 columns, row 5 and column 2 give key 62. Marking a cell again replaces its note.
    // Column 0 is accepted here, row 0 is not.
    m_marks.insert(row * kColumns + column, note);
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::BackgroundRole, Qt::ForegroundRole, Qt::ToolTipRole});
}

void SlotGridModel::clearMarks() {
    if (m_marks.isEmpty()) return;
    m_marks.clear();
    // One signal spans the whole grid, since the marks may have been anywhere; with no marks the
    // early return avoids that full repaint.
    emit dataChanged(index(0, 0), index(kRows - 1, kColumns - 1),
                     {Qt::BackgroundRole, Qt::ForegroundRole, Qt::ToolTipRole});
}

// What assistive technology reads for a cell: the fixed row and column are empty on screen, so
// the names they stand for come with every cell ("Slot 5, Frequency: 00.198,000.0").
QString SlotGridModel::accessibleName(int column, int row) const {
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return {};
    const QString columnName = QString::fromUtf8(kSlotColumns[std::size_t(column)].m_caption.data(),
                                                 qsizetype(kSlotColumns[std::size_t(column)].m_caption.size()));
    if (row == 0) return column == 0 ? QStringLiteral("Slot") : columnName;
    if (column == 0) return QStringLiteral("Slot %1").arg(row);
    const QString text = cell(column, row);
    // The name and the text go in through a single arg call, so a "%2" or "%3" inside a cell's
    // text is not taken for a place marker.
    return QStringLiteral("Slot %1, %2: %3").arg(row).arg(columnName, text.isEmpty() ? QStringLiteral("empty") : text);
}

// The column must be 0..11, because the key does not keep row and column apart beyond that: column
// 12 of row 4 gives 60, as does column 0 of row 5.
bool SlotGridModel::isMarked(int column, int row) const { return m_marks.contains(row * kColumns + column); }

QString SlotGridModel::markNote(int column, int row) const { return m_marks.value(row * kColumns + column); }

QSize SlotGrid::sizeHint() const {
    // The scroll bar's width is counted whether or not it is showing, so its appearance does not
    // take room from the columns.
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < horizontalHeader()->count(); ++column) width += columnWidth(column);
    return {width, QTableView::sizeHint().height()};
}

SlotGrid::SlotGrid(QWidget* parent) : QTableView(parent) {
    // Editing starts switched off. The edit triggers are the only record of this setting, and
    // editingAllowed reads them back.
    setEditingAllowed(false);
    // Focus is watched across the application because an open cell editor is a child widget with a
    // focus of its own; holds counts it as part of the grid, so moving between grid and editor
    // emits nothing. With `this` as context the connection ends with the grid.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Only a move to another control of this window leaves the grid; a window that
        // loses the focus as a whole keeps its focused control.
        if (holds(old) && now && !holds(now) && now->window() == window()) emit exited();
    });
}

void SlotGrid::setEditingAllowed(bool allowed) {
    setEditTriggers(allowed ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                            : QAbstractItemView::NoEditTriggers);
}

}  // namespace qal
