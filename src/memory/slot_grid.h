// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The slot grid `SG_Speicher` and its cells.
//
// The cells of the slot grid `SG_Speicher`: 12 columns x 64 rows of text, addressed like the
// grid (column, row). Row 0 and column 0 are the fixed row and column: they carry no text
// and cannot be selected. Row n (1..63) shows slot n; columns 1..11 its fields
// (memory/memory_slot.h). Which cells may be edited is the domain's rule
// (`isSlotColumnEditable`: columns 1 and 11).

#include "memory/memory_slot.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QString>
#include <QTableView>

#include <array>

namespace qal {

class SlotGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = int(kSlotColumnCount);  // 12
    static constexpr int kRows = int(kSlotGridRowCount);    // 64
    // A marked cell's colours: amber, apart from the selection's, with dark text (contrast
    // well above 4.5 : 1).
    static constexpr QRgb kMarkBackground = 0xffffd27a;
    static constexpr QRgb kMarkText = 0xff1a1a1a;

    explicit SlotGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The grid's cell text; empty outside the grid.
    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString& text);
    // Puts a rendered row into row `row` (1..63); cells without a text keep theirs.
    void showRow(int row, const SlotRowTexts& texts);

    // Marked cells (a comparison's differences): drawn in the highlight colour, with `note`
    // as their tool tip. Column 0 of a row stands for the record's other bytes.
    void markCell(int column, int row, const QString& note);
    void clearMarks();
    bool isMarked(int column, int row) const;
    QString accessibleName(int column, int row) const;
    QString markNote(int column, int row) const;

private:
    static bool isFixed(int column, int row) { return column == 0 || row == 0; }
    std::array<std::array<QString, kSlotColumnCount>, kSlotGridRowCount> m_cells;  // [row][column]
    QHash<int, QString> m_marks;                                                   // row * kColumns + column -> note
};

// The grid view `SG_Speicher`. Editing is a grid-wide option (`setEditingAllowed`), as the
// page switches it per selected cell; the model still lets only columns 1 and 11 be edited.
// `exited` fires when the keyboard focus leaves the grid (and its cell editor) for another
// control of the same window.
class SlotGrid final : public QTableView {
    Q_OBJECT
public:
    explicit SlotGrid(QWidget* parent = nullptr);
    // Wide enough for every column, so a window with room shows the whole row.
    QSize sizeHint() const override;
    void setEditingAllowed(bool allowed);
    bool editingAllowed() const { return editTriggers() != QAbstractItemView::NoEditTriggers; }

signals:
    void exited();

private:
    bool holds(const QWidget* widget) const { return widget && (widget == this || isAncestorOf(widget)); }
};

}  // namespace qal
