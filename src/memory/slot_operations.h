// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The memory slot jobs on the device link: read all 63 slots into the memory image, write
// all of them from it, clear all of them, and the slot reply decoder behind the link's
// `DecodeSlotReply` hook. No widgets: the window and the command line bind them.
//
// Every slot is one exchange of the link (request, then the replies until `OperationState`
// leaves -1). Wire layouts: memory/slot_transfer.h.
//
//   read   63 x  [16]                        -> slot reply (code 16, slot n, record n)
//   write  63 x  [17, n, 0, 0, record n]     -> status 0 (taken), anything else fails
//   clear  63 x  [17, n, 0 x 258]            -> status 0 (taken), anything else fails
//
// A read goes on past a slot that gets no valid reply, up to a given number of slots in a
// row that time out; a write or clear stops at the first slot the device does not take.
// While a write or clear runs only the acknowledgement (status 0) takes a slot: a slot record
// in its place ends the job at that slot and nothing it carries reaches the image.

#include "link/device_link.h"
#include "link/operation.h"
#include "link/reply_dispatch.h"
#include "memory/slot_transfer.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>

#include <bitset>
#include <functional>
#include <span>

#include <qcoro/qcorotask.h>

namespace qal {

class DeviceLink;

// The slot jobs report through the operation contract (link/operation.h): the byte count
// text (`L_SBytes`: slot x 256, or "16128  OK!" after slot 63) as captionChanged, messages
// ("Error on reading!", "Error on saving!", "Fehler beim Speichern!") as notice, and
// slotStored for each record a read stores. The outcome: ok when every slot was exchanged
// (a read: see `missingSlots`); end state kRefused with the error text when a write or clear
// slot was not taken (`refusedState()` holds the state the device left), kNoConnection
// when `CB_WLAN` was not ticked or the connection went away (its message is out). The
// outcome's kind tells which.
class SlotTransfer final : public Operation {
    Q_OBJECT
public:
    // `image` is the memory image (the window's `WorkStream`); it must outlive this object.
    SlotTransfer(DeviceLink& link, QByteArray& image, QObject* parent = nullptr);
    ~SlotTransfer() override;

    // The slot reply decoder. `item` runs from the item's code word to the end of the frame.
    // A 264-byte item is taken whole; a 256-byte item gives the record's first 248 bytes
    // and the slot's last 8 bytes in the image stay as they were. Its record goes to the
    // image at its slot's place (slots 1..63 only), the progress text is reported and
    // `OperationState` becomes 0. Any other length reports "Error on reading!" and changes
    // nothing. While a write or clear runs a slot record is no answer to it: nothing is
    // stored or shown and `OperationState` becomes kNoData, which ends the job at that slot.
    Decoded DecodeSlotReply(ByteSpan item);

    // Reads slots 1..63 (`B_LadenClick` without its controls). The image is sized to 16128
    // bytes first, keeping what it held; a slot without a valid reply keeps its bytes.
    // `stopAfterTimeouts` > 0: the read ends when that many slots in a row time out (end
    // state kTimeout with the time-out text; `timedOutSlot()` names the last of them).
    QCoro::Task<OperationOutcome> readAll(int stopAfterTimeouts = 0);
    // Writes slots 1..63 from the image; "Error on saving!" at the first slot not taken.
    // Record bytes a short image does not reach are sent as 0.
    QCoro::Task<OperationOutcome> writeAll();
    // Clears slots 1..63; "Fehler beim Speichern!" at the first slot not taken. The image
    // is not touched.
    QCoro::Task<OperationOutcome> clearAll();

    // Slots stored since the last `readAll` began, and those that were not.
    const std::bitset<kSlotCount + 1>& storedSlots() const { return m_stored; }
    QList<int> missingSlots() const;
    // Stored slots whose reply was 256 bytes long: their last 8 bytes were not sent (the
    // image keeps what it held there).
    QList<int> shortReplySlots() const;
    // The last slot a write or clear completed (0 when none).
    int lastSlotDone() const { return m_lastDone; }
    // `OperationState` when a write or clear stopped at a slot not taken.
    int refusedState() const { return m_refusedState; }
    // The slot whose time-out ended a read (0 when none did).
    int timedOutSlot() const { return m_timedOutSlot; }

signals:
    // A slot reply's record was stored in the image at slot `slot` (1..63); `record` is the
    // slot's record as the image now holds it.
    void slotStored(int slot, const QByteArray& record);

private:
    QCoro::Task<OperationOutcome> transferAll(bool clear);
    void attachDecoder();

    DeviceLink& m_link;
    QByteArray& m_image;
    enum class Job { None, Read, Write, Clear };
    Job m_job = Job::None;
    int m_timedOutSlot = 0;
    std::bitset<kSlotCount + 1> m_stored;      // index = slot number
    std::bitset<kSlotCount + 1> m_shortReply;  // stored from a 256-byte reply
    int m_lastDone = 0;
    int m_refusedState = state::kDone;
};

// The separators of a locale's number format as the slot texts use them; a locale that
// does not group digits gives no thousands separator.
NumberSeparators numberSeparators(const QLocale& locale);

// The memory image as bytes, without a copy.
inline std::span<const std::uint8_t> imageBytes(const QByteArray& image) {
    return {reinterpret_cast<const std::uint8_t*>(image.constData()), static_cast<std::size_t>(image.size())};
}

}  // namespace qal
