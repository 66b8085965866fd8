// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory/slot_operations.h"
#include "link/text_view.h"

#include "link/device_link.h"
#include "link/system_text.h"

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

SlotTransfer::SlotTransfer(DeviceLink& link, QByteArray& image, QObject* parent)
    : Operation(link, parent), m_link(link), m_image(image) {}

SlotTransfer::~SlotTransfer() = default;

void SlotTransfer::attachDecoder() {
    ReplyDecoders decoders;
    decoders[ItemKind::SlotRecord] = [this](ByteSpan item) { return DecodeSlotReply(item); };
    attachDecoders(std::move(decoders));
}

Decoded SlotTransfer::DecodeSlotReply(ByteSpan item) {
    if (m_job == Job::Write || m_job == Job::Clear) {
        // Only the acknowledgement takes a slot that is written or cleared; a record in its
        // place is foreign to the job and never reaches the image.
        return Decoded::setState(state::kNoData);
    }
    const SlotReply reply = qal::DecodeSlotReply(item);
    if (reply.m_outcome == SlotReplyOutcome::WrongLength) {
        // Nothing is stored and the state stays: the exchange ends with its time-out unless
        // a later reply ends it.
        reportNotice(systemText(reply.m_errorText));
        return Decoded::none();
    }
    if (reply.m_outcome == SlotReplyOutcome::Stored) {
        const auto slot = static_cast<int>(reply.m_slot);
        const qsizetype offset = qsizetype(slotRecordOffset(reply.m_slot));
        if (m_image.size() < offset + qsizetype(kSlotRecordSize))
            m_image.resize(offset + qsizetype(kSlotRecordSize), '\0');
        // A 256-byte reply brings 248 record bytes: the slot's last 8 bytes stay.
        std::memcpy(m_image.data() + offset, reply.m_record.data(), reply.m_recordBytes);
        m_stored.set(reply.m_slot);
        m_shortReply.set(reply.m_slot, reply.m_recordBytes < kSlotRecordSize);
        emit slotStored(slot, m_image.mid(offset, qsizetype(kSlotRecordSize)));
    }
    reportCaption(QString::fromStdString(reply.m_progressText));
    return Decoded::setState(state::kDone);
}

QCoro::Task<OperationOutcome> SlotTransfer::readAll(int stopAfterTimeouts) {
    if (!m_link.CB_WLAN()) co_return finish({false, state::kNoConnection, {}, EndKind::NotConnected, {}});
    m_stored.reset();
    m_shortReply.reset();
    m_timedOutSlot = 0;
    // The image becomes 16128 bytes; what it held there stays until a reply overwrites it.
    if (m_image.size() < qsizetype(kMemoryImageSize))
        m_image.resize(qsizetype(kMemoryImageSize), '\0');
    else
        m_image.truncate(qsizetype(kMemoryImageSize));

    setBusy(true);
    m_job = Job::Read;
    attachDecoder();
    const auto command = buildSlotReadCommand();
    int timeoutsInARow = 0;
    OperationOutcome outcome{true, state::kDone, {}, EndKind::Done, {}};
    for (std::size_t slot = 1; slot <= kSlotCount; ++slot) {
        const ExchangeResult answer = co_await exchange(command);
        if (answer.kind == EndKind::ConnectionLost || answer.kind == EndKind::LinkError ||
            answer.kind == EndKind::NotConnected) {
            // A lost connection (its message is out) would only time out on every further slot.
            outcome = {false, state::kNoConnection, m_link.ResultText(), answer.kind, answer.reason};
            break;
        }
        if (answer.kind == EndKind::Cancelled || cancelled()) {
            outcome = {false, answer.state, {}, EndKind::Cancelled, {}};
            break;
        }
        timeoutsInARow = answer.kind == EndKind::Timeout ? timeoutsInARow + 1 : 0;
        if (stopAfterTimeouts > 0 && timeoutsInARow >= stopAfterTimeouts) {
            // A device that stopped answering would cost a time-out for every slot left.
            m_timedOutSlot = int(slot);
            outcome = {false, state::kTimeout, m_link.ResultText(), EndKind::Timeout, {}};
            break;
        }
    }
    m_job = Job::None;
    co_return finish(outcome);
}

QCoro::Task<OperationOutcome> SlotTransfer::writeAll() { return transferAll(false); }

QCoro::Task<OperationOutcome> SlotTransfer::clearAll() { return transferAll(true); }

QCoro::Task<OperationOutcome> SlotTransfer::transferAll(bool clear) {
    if (!m_link.CB_WLAN()) co_return finish({false, state::kNoConnection, {}, EndKind::NotConnected, {}});
    m_lastDone = 0;
    m_refusedState = state::kDone;
    setBusy(true);
    m_job = clear ? Job::Clear : Job::Write;
    attachDecoder();
    for (int slot = 1; slot <= int(kSlotCount); ++slot) {
        // Each record is taken from the image when its turn comes, so an edit made meanwhile
        // goes out with its slot.
        const auto command = clear ? buildSlotClearCommand(slot) : buildSlotWriteCommand(imageBytes(m_image), slot);
        const ExchangeResult answer = co_await exchange(*command);
        if (cancelled()) {
            m_job = Job::None;
            co_return finish({false, answer.state, {}, EndKind::Cancelled, {}});
        }
        if (!answer.done() || answer.state != state::kDone) {
            m_job = Job::None;
            m_refusedState = answer.state;
            const std::string_view view = clear ? kSlotClearErrorText : kSlotWriteErrorText;
            const QString text = systemText(view);
            if (answer.kind != EndKind::Cancelled) reportNotice(text);
            co_return finish(
                {false, state::kRefused, text, answer.done() ? EndKind::Refused : answer.kind, answer.reason});
        }
        m_lastDone = slot;
        reportCaption(QString::fromStdString(slotProgressText(std::uint32_t(slot))));
    }
    m_job = Job::None;
    co_return finish({true, state::kDone, toQString(kSlotsCompleteText), EndKind::Done, {}});
}

QList<int> SlotTransfer::shortReplySlots() const {
    QList<int> partial;
    for (std::size_t slot = 1; slot <= kSlotCount; ++slot)
        if (m_stored.test(slot) && m_shortReply.test(slot)) partial << int(slot);
    return partial;
}

QList<int> SlotTransfer::missingSlots() const {
    QList<int> missing;
    for (std::size_t slot = 1; slot <= kSlotCount; ++slot)
        if (!m_stored.test(slot)) missing << int(slot);
    return missing;
}

}  // namespace qal
