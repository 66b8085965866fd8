// SPDX-License-Identifier: GPL-3.0-or-later
// Random memory files (any length) loaded the way the memory page loads them: every slot's
// row rendered with random number separators, then a random cell edit committed into the
// image and its row rendered again. Every cell text must be valid UTF-8; a slot the file does
// not reach shows empty cells; a name shown must convert back to the bytes it came from; a
// write request carries exactly the file's bytes of its slot.

#include "memory/memory_slot.h"
#include "memory/slot_transfer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool validUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t c = 0;
        if (b < 0x80) {
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else
            return false;
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3F);
        }
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// A Unicode scalar value, as a locale's separator may be.
char32_t separatorChar(FuzzedDataProvider& input, bool may_be_none) {
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return may_be_none ? 0 : U',';
    case 1: return static_cast<char32_t>(input.ConsumeIntegralInRange<std::uint32_t>(0x20, 0x7E));
    case 2: return static_cast<char32_t>(input.ConsumeIntegralInRange<std::uint32_t>(0xA0, 0xD7FF));
    default: return static_cast<char32_t>(input.ConsumeIntegralInRange<std::uint32_t>(0xE000, 0x10FFFF));
    }
}

void checkRow(const qal::SlotRowTexts& row, std::span<const std::uint8_t> file, int slot) {
    const auto record = qal::memoryFileRecord(file, slot);
    for (const auto& cell : row) {
        if (cell && !validUtf8(*cell)) std::abort();
        if (!record && (!cell || !cell->empty())) std::abort();  // not reached: empty texts
    }
    if (!record) return;
    const auto& name = row[qal::slotCellIndex(qal::SlotColumn::Name)];
    const auto& frequency = row[qal::slotCellIndex(qal::SlotColumn::Frequency)];
    if (!name || !frequency || frequency->size() < 12) std::abort();
    // The name converts back to its bytes up to the first 0.
    const auto nameBytes =
        std::span<const std::uint8_t>(*record).subspan(qal::MemorySlotRecord::kNameOffset, qal::kSlotNameLength);
    const auto end = std::find(nameBytes.begin(), nameBytes.end(), std::uint8_t{0});
    const auto back = qal::utf8ToWindows1252(*name);
    if (!back || !std::equal(back->begin(), back->end(), nameBytes.begin(), end,
                             [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const qal::NumberSeparators separators{separatorChar(input, false), separatorChar(input, true)};
    const int editRow = input.ConsumeIntegralInRange<int>(-1, 65);
    const int editColumn = input.ConsumeIntegralInRange<int>(-1, 12);
    const std::string editText = input.ConsumeRandomLengthString(64);
    // The file: the rest, stretched by repetition to reach later slots now and then.
    std::vector<std::uint8_t> file = input.ConsumeRemainingBytes<std::uint8_t>();
    if (!file.empty() && (file[0] & 7) == 0) {
        const std::size_t target = std::min<std::size_t>(file.size() * 64, qal::kMemoryImageSize + 300);
        const std::size_t original = file.size();
        while (file.size() < target) file.push_back(file[file.size() % original]);
    }

    const auto rows = qal::memoryFileRows(file, separators);
    qal::SlotRowCells cells;
    cells.fill("old");
    for (int slot = 1; slot <= static_cast<int>(qal::kSlotCount); ++slot) {
        checkRow(rows[static_cast<std::size_t>(slot - 1)], file, slot);
        qal::applySlotRow(cells, rows[static_cast<std::size_t>(slot - 1)]);
        if (slot % 16 != static_cast<int>(file.size() % 16)) continue;  // a few write requests per file
        const auto command = qal::buildSlotWriteCommand(file, slot);
        if (!command || command->size() != qal::kSlotWriteCommandSize) std::abort();
        const std::size_t offset = qal::slotRecordOffset(static_cast<std::size_t>(slot));
        for (std::size_t k = 0; k < qal::kSlotRecordSize; ++k) {
            const std::uint8_t expected = offset + k < file.size() ? file[offset + k] : 0;
            if ((*command)[4 + k] != expected) std::abort();
        }
    }
    if (qal::buildSlotWriteCommand(file, 0) || qal::buildSlotWriteCommand(file, 64)) std::abort();

    // One cell edit into the image, then that row again.
    std::vector<std::uint8_t> image = file;
    const auto edit = qal::CommitSlotEdit(image, editRow, editColumn, editText);
    if (edit.m_outcome != qal::SlotEditOutcome::Written) {
        if (image != file) std::abort();
        return 0;
    }
    if (!validUtf8(edit.m_cellText)) std::abort();
    if (image.size() < edit.m_offset + edit.m_bytes.size()) std::abort();
    const auto record = qal::memoryFileRecord(image, editRow);
    if (!record) std::abort();
    const auto row = qal::ShowMemorySlot(*record, separators);
    checkRow(row, image, editRow);
    if (editColumn == static_cast<int>(qal::SlotColumn::Name) &&
        std::find(edit.m_bytes.begin(), edit.m_bytes.end(), std::uint8_t{0}) == edit.m_bytes.end() &&
        *row[qal::slotCellIndex(qal::SlotColumn::Name)] != edit.m_cellText) {
        std::abort();
    }
    return 0;
}
