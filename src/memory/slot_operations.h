#pragma once
// The memory slot jobs on the device link: read all 63 slots into the memory image, write
// all of them from it, clear all of them, and the slot reply decoder behind the link's
// `DecodeSlotReply` hook. No widgets: the window and the command line bind them.
//
// Every slot exchange follows the link's order (time-out, `OperationActive`,
// `OperationState` = -1, `SendCommand`, wait while -1); the operation is ended after the
// last exchange. Wire layouts: memory/slot_transfer.h.
//
//   read   63 x  [16]                        -> slot reply (code 16, slot n, record n)
//   write  63 x  [17, n, 0, 0, record n]     -> status 0 (taken), anything else fails
//   clear  63 x  [17, n, 0 x 258]            -> status 0 (taken), anything else fails
//
// A read goes on past a slot that gets no valid reply; a write or clear stops at the first
// slot the device does not take.

#include "link/reply_dispatch.h"
#include "memory/slot_transfer.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>

#include <bitset>
#include <functional>
#include <span>

namespace qal {

class DeviceLink;

// What a slot job reports to its front end. Unset callbacks are skipped.
struct SlotJobEvents {
    // A slot reply's record was stored in the image at slot `slot` (1..63).
    std::function<void(int slot, std::span<const std::uint8_t> record)> slotStored;
    // The byte count text (`L_SBytes`): slot x 256, or "16128  OK!" after slot 63.
    std::function<void(const QString& text)> progress;
    // An information message box with an OK button.
    std::function<void(const QString& text)> inform;
};

enum class SlotJobResult {
    Done,          // every slot exchanged (a read: see `missingSlots`)
    Refused,       // a write or clear slot was not taken; the job stopped there
    NoConnection,  // `CB_WLAN` not ticked: nothing sent
};

class SlotTransfer final {
public:
    // `image` is the memory image (the window's `WorkStream`); it must outlive this object.
    SlotTransfer(DeviceLink& link, QByteArray& image, SlotJobEvents events);
    ~SlotTransfer();
    SlotTransfer(const SlotTransfer&) = delete;
    SlotTransfer& operator=(const SlotTransfer&) = delete;

    // Hands the link's slot replies to `DecodeSlotReply` until this object is destroyed.
    void attach();

    // The slot reply decoder. `item` runs from the item's code word to the end of the frame.
    // A 264-byte item is taken: its record goes to the image at its slot's place (slots
    // 1..63 only), the progress text is reported and `OperationState` becomes 0. Any other
    // length reports "Error on reading!" and changes nothing.
    void DecodeSlotReply(ByteSpan item);

    // Reads slots 1..63 (`B_LadenClick` without its controls). The image is sized to 16128
    // bytes first, keeping what it held; a slot without a valid reply keeps its bytes.
    SlotJobResult readAll();
    // Writes slots 1..63 from the image; "Error on saving!" at the first slot not taken.
    // Record bytes a short image does not reach are sent as 0.
    SlotJobResult writeAll();
    // Clears slots 1..63; "Fehler beim Speichern!" at the first slot not taken. The image
    // is not touched.
    SlotJobResult clearAll();

    // Slots stored since the last `readAll` began, and those that were not.
    const std::bitset<kSlotCount + 1>& storedSlots() const { return m_stored; }
    QList<int> missingSlots() const;
    // The last slot a write or clear completed (0 when none).
    int lastSlotDone() const { return m_lastDone; }

private:
    SlotJobResult transferAll(bool clear);
    void report(const std::function<void(const QString&)>& callback, const QString& text) const;

    DeviceLink& m_link;
    QByteArray& m_image;
    SlotJobEvents m_events;
    bool m_attached = false;
    std::bitset<kSlotCount + 1> m_stored;  // index = slot number
    int m_lastDone = 0;
};

// The separators of a locale's number format as the slot texts use them; a locale that
// does not group digits gives no thousands separator.
NumberSeparators numberSeparators(const QLocale& locale);

// The memory image as bytes, without a copy.
inline std::span<const std::uint8_t> imageBytes(const QByteArray& image) {
    return {reinterpret_cast<const std::uint8_t*>(image.constData()), static_cast<std::size_t>(image.size())};
}

}  // namespace qal
