// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/scan_operation.h"

#include "link/device_link.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QCoreApplication>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct ScanText {
    Q_DECLARE_TR_FUNCTIONS(ScanText)
};

QString noConnectionText() { return ScanText::tr("No connection available!"); }
QString noResponseText() { return ScanText::tr("Device doesn't respond!"); }
QString allReceivedText() { return ScanText::tr("All data received!"); }
constexpr int kMismatchState = state::kNoData;

}  // namespace

ScanOperation::ScanOperation(DeviceLink& link, AreaSource area, PictureSource picture, QObject* parent)
    : Operation(link, parent), m_link(link), m_area(std::move(area)), m_picture(std::move(picture)) {}

ScanOperation::~ScanOperation() = default;

QCoro::Task<OperationOutcome> ScanOperation::run() {
    if (!m_link.CB_WLAN())
        co_return finish({false, m_link.OperationState(), noConnectionText(), EndKind::NotConnected, {}});
    const ScanArea area = m_area();
    const std::vector<std::uint8_t> request = buildScanRequest(area);
    setColumnLabel(0);
    m_expected = static_cast<std::uint32_t>(expectedColumnLength(area.m_height));
    m_complete = false;
    m_ended = false;
    m_endState = 0;
    m_acknowledged.reset();
    m_highestDrawn = 0;
    setBusy(true);

    ReplyDecoders decoders;
    decoders[ItemKind::ScanReply] = [this](ByteSpan payload) { return DecodeScanReply(payload); };
    attachDecoders(std::move(decoders));
    ExchangeRule pass;
    pass.waitValue = static_cast<int>(m_expected);
    pass.endAfterPass = true;
    pass.scanReplies = true;

    // The bar starts at 0 before the request goes out: the first pass may already bring the
    // last column (a one-column area), whose full bar must stay.
    m_progress = -1;
    setProgress(0);
    ExchangeResult answer = co_await exchange(request, pass);

    // The acknowledgements: n zero bytes for an advance of n columns. The buffer grows to the
    // largest advance seen (a pass may bring many columns, or the index may jump).
    std::vector<std::uint8_t> zeros;
    // A cancel that came between two passes (no exchange ran to end) ends it here.
    while (answer.done() && !m_ended && !cancelled()) {
        // Counted from the highest column drawn, not from the label: a keep-alive that sets the
        // label back to 0 in the same pass as drawn columns must not leave them unacknowledged.
        const ScanAcknowledgement ack = nextScanAcknowledgement(m_highestDrawn, m_acknowledged.value_or(0));
        m_acknowledged = ack.m_acknowledgedCount;
        if (zeros.size() < ack.m_zeroBytes) zeros.resize(ack.m_zeroBytes, 0);
        // With nothing to acknowledge this only reads on.
        auto pending = exchange(std::span<const std::uint8_t>(zeros.data(), ack.m_zeroBytes), pass);
        // The column that came last is drawn while the device sends the next one.
        paintHeldColumn();
        answer = co_await pending;
    }
    paintHeldColumn();

    OperationOutcome outcome{m_complete, m_ended ? m_endState : m_link.OperationState(), noResponseText(), answer.kind,
                             answer.reason};
    if (m_complete) {
        outcome.text = allReceivedText();
        outcome.kind = EndKind::Done;
    } else if (m_ended) {
        outcome.kind = EndKind::Refused;
    } else if (answer.kind == EndKind::Timeout) {
        outcome.text = m_link.ResultText();
    } else if (cancelled()) {
        outcome.kind = EndKind::Cancelled;
    }
    co_return finish(outcome);
}

Decoded ScanOperation::DecodeScanReply(std::span<const std::uint8_t> payload) {
    const ScanArea area = m_area();
    const ScanReplyOutcome outcome = qal::DecodeScanReply(payload, m_expected, area);
    switch (outcome.m_kind) {
    case ScanReplyKind::KeepAlive: setColumnLabel(0); return {std::nullopt, false, true};
    case ScanReplyKind::EndStatus: return endScan(outcome.m_status);
    case ScanReplyKind::LengthMismatch:
    case ScanReplyKind::ColumnOutOfRange: return endScan(kMismatchState);
    case ScanReplyKind::Column: break;
    }
    Decoded decoded{std::nullopt, false, true};
    if (outcome.m_scanComplete) {
        m_complete = true;
        decoded = endScan(0);
    }
    if (m_picture) holdColumn(outcome.m_columnIndex, outcome.m_pixels);
    m_highestDrawn = std::max(m_highestDrawn, outcome.m_columnCount);
    setColumnLabel(outcome.m_columnCount);
    setProgress(scanProgressPosition(outcome.m_columnCount, area.m_width, kProgressMaximum));
    return decoded;
}

void ScanOperation::holdColumn(std::uint32_t index, std::span<const std::uint8_t> pixels) {
    paintHeldColumn();  // a pass that brought several columns draws all but the last at once
    m_heldPixels.assign(pixels.begin(), pixels.end());
    m_heldIndex = index;
    m_holding = true;
}

void ScanOperation::paintHeldColumn() {
    if (!m_holding) return;
    m_holding = false;
    if (m_picture) paintScanColumn(m_picture(), m_heldIndex, m_heldPixels);
}

Decoded ScanOperation::endScan(int state) {
    m_ended = true;
    m_endState = state;
    return {state, true, false};
}

void ScanOperation::setColumnLabel(std::uint32_t label) {
    m_columnLabel = label;
    reportCaption(QString::number(label));
}

void ScanOperation::setProgress(int position) {
    if (position == m_progress) return;
    m_progress = position;
    reportProgress(position, kProgressMaximum);
}

void cancelScan(DeviceLink& link) {
    if (!link.CB_WLAN()) return;
    link.cancelExchange();
    const std::vector<std::uint8_t> cancel = buildScanCancelRequest();
    link.sendOnly(cancel);
}

}  // namespace qal
