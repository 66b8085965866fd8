#include "memory/slot_operations.h"

#include "link/device_link.h"
#include "link/event_wait.h"

#include <cstring>

namespace qal {

namespace {
char32_t firstCharacter(const QString& text) {
    const auto chars = text.toUcs4();
    return chars.isEmpty() ? 0 : chars.front();
}
}  // namespace

NumberSeparators numberSeparators(const QLocale& locale) {
    NumberSeparators separators;
    separators.m_decimal = firstCharacter(locale.decimalPoint());
    if (separators.m_decimal == 0) separators.m_decimal = U'.';
    separators.m_thousands =
        locale.numberOptions().testFlag(QLocale::OmitGroupSeparator) ? 0 : firstCharacter(locale.groupSeparator());
    return separators;
}

SlotTransfer::SlotTransfer(DeviceLink& link, QByteArray& image, SlotJobEvents events)
    : m_link(link), m_image(image), m_events(std::move(events)) {}

SlotTransfer::~SlotTransfer() {
    if (m_attached) m_link.hooks().DecodeSlotReply = nullptr;
}

void SlotTransfer::attach() {
    m_link.hooks().DecodeSlotReply = [this](ByteSpan item) { DecodeSlotReply(item); };
    m_attached = true;
}

void SlotTransfer::report(const std::function<void(const QString&)>& callback, const QString& text) const {
    if (callback) callback(text);
}

void SlotTransfer::DecodeSlotReply(ByteSpan item) {
    const SlotReply reply = qal::DecodeSlotReply(item);
    if (reply.m_outcome == SlotReplyOutcome::WrongLength) {
        // Nothing is stored and the state stays: the exchange ends with its time-out unless
        // a later reply ends it.
        report(m_events.inform, QString::fromUtf8(reply.m_errorText.data(), qsizetype(reply.m_errorText.size())));
        return;
    }
    if (reply.m_outcome == SlotReplyOutcome::Stored) {
        const auto slot = static_cast<int>(reply.m_slot);
        const qsizetype offset = qsizetype(slotRecordOffset(reply.m_slot));
        if (m_image.size() < offset + qsizetype(kSlotRecordSize)) m_image.resize(offset + qsizetype(kSlotRecordSize), '\0');
        std::memcpy(m_image.data() + offset, reply.m_record.data(), kSlotRecordSize);
        m_stored.set(reply.m_slot);
        if (m_events.slotStored) m_events.slotStored(slot, reply.m_record);
    }
    report(m_events.progress, QString::fromStdString(reply.m_progressText));
    m_link.setOperationState(0);
}

SlotJobResult SlotTransfer::readAll() {
    if (!m_link.CB_WLAN()) return SlotJobResult::NoConnection;
    m_stored.reset();
    // The image becomes 16128 bytes; what it held there stays until a reply overwrites it.
    if (m_image.size() < qsizetype(kMemoryImageSize))
        m_image.resize(qsizetype(kMemoryImageSize), '\0');
    else
        m_image.truncate(qsizetype(kMemoryImageSize));

    const auto command = buildSlotReadCommand();
    for (std::size_t slot = 1; slot <= kSlotCount; ++slot) {
        // A lost connection (its message is out) would only time out on every further slot.
        if (!m_link.CB_WLAN()) break;
        m_link.runExchange(command.data(), static_cast<int>(command.size()), -1);
    }
    m_link.endOperation();
    return m_link.CB_WLAN() ? SlotJobResult::Done : SlotJobResult::NoConnection;
}

SlotJobResult SlotTransfer::writeAll() {
    return transferAll(false);
}

SlotJobResult SlotTransfer::clearAll() {
    return transferAll(true);
}

SlotJobResult SlotTransfer::transferAll(bool clear) {
    if (!m_link.CB_WLAN()) return SlotJobResult::NoConnection;
    m_lastDone = 0;
    for (int slot = 1; slot <= int(kSlotCount); ++slot) {
        // Each record is taken from the image when its turn comes, so an edit made meanwhile
        // goes out with its slot.
        const auto command = clear ? buildSlotClearCommand(slot) : buildSlotWriteCommand(imageBytes(m_image), slot);
        const int state = m_link.runExchange(command->data(), static_cast<int>(command->size()), -1);
        if (state != 0) {
            m_link.endOperation();
            const std::string_view text = clear ? kSlotClearErrorText : kSlotWriteErrorText;
            report(m_events.inform, QString::fromUtf8(text.data(), qsizetype(text.size())));
            return SlotJobResult::Refused;
        }
        m_lastDone = slot;
        report(m_events.progress, QString::fromStdString(slotProgressText(std::uint32_t(slot))));
        pumpOnce();
    }
    m_link.endOperation();
    return SlotJobResult::Done;
}

QList<int> SlotTransfer::missingSlots() const {
    QList<int> missing;
    for (std::size_t slot = 1; slot <= kSlotCount; ++slot)
        if (!m_stored.test(slot)) missing << int(slot);
    return missing;
}

}  // namespace qal
